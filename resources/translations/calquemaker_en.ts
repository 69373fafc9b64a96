<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="ja">
<context>
    <name>CCalqueMakerApp</name>
    <message>
        <source>%s は別のプログラム (%s、プロセス番号 %d) が使っています。
そのプログラムが終わるまで待ちます。</source>
        <translation>%s is in use by another program (%s, process %d).
Waiting until that program ends.</translation>
    </message>
    <message>
        <source>%s は別のプログラムが使っています。
そのプログラムが終わるまで待ちます。</source>
        <translation>%s is in use by another program.
Waiting until that program ends.</translation>
    </message>
    <message>
        <source>%s は既に起動しています。</source>
        <translation>%s is already running.</translation>
    </message>
</context>
<context>
    <name>CChunkFile</name>
    <message>
        <source>データ読み込み中にエラーが発生しました。
保存を中止します。</source>
        <translation>An error occurred while reading the data.
Loading was stopped.</translation>
    </message>
    <message>
        <source>ファイルのオープンに失敗しました。</source>
        <translation>The file could not be opened.</translation>
    </message>
    <message>
        <source>データ保存中にエラーが発生しました。
保存を中止します。</source>
        <translation>An error occurred while saving the data.
Saving was stopped.</translation>
    </message>
    <message>
        <source>ファイルの種類が異なります。</source>
        <translation>The file is not a CalqueMaker layout.</translation>
    </message>
    <message>
        <source>前回の保存が中断されました。
%s
は途中までしか書き込まれていない可能性があります。保存する前の内容に戻しますか？</source>
        <translation>The last save was interrupted.
%s
may be only partly written. Restore the content it had before that save?</translation>
    </message>
</context>
<context>
    <name>CCommandLine</name>
    <message>
        <source>CalqueMaker: 画面の上で画像をなぞるためのツール</source>
        <translation>CalqueMaker: a tool for tracing pictures on screen</translation>
    </message>
    <message>
        <source>開くレイアウトファイル</source>
        <translation>Layout file to open.</translation>
    </message>
    <message>
        <source>レイアウトファイルは一つだけ指定できます。</source>
        <translation>Only one layout file can be given.</translation>
    </message>
    <message>
        <source>CalqueMaker が実行されていないため、トレースメニューを開けません。</source>
        <translation>CalqueMaker is not running, so there is no trace menu to open.</translation>
    </message>
    <message>
        <source>実行中の CalqueMaker が応答しません。</source>
        <translation>The running CalqueMaker does not answer.</translation>
    </message>
    <message>
        <source>実行中のプログラムのトレースメニューを開きます (トレース中のみ)</source>
        <translation>Opens the running program&apos;s trace menu (while tracing only).</translation>
    </message>
    <message>
        <source>--trace-menu にはレイアウトファイルを指定できません。</source>
        <translation>--trace-menu takes no layout file.</translation>
    </message>
    <message>
        <source>CalqueMaker が実行されていないため、トレースの操作ができません。</source>
        <translation>CalqueMaker is not running, so the trace action cannot be taken.</translation>
    </message>
    <message>
        <source>--trace-action は一つだけ、ほかの引数なしで指定します。</source>
        <translation>--trace-action takes one action, with no other arguments.</translation>
    </message>
    <message>
        <source>トレース操作 &quot;%1&quot; はありません (%2 のどれかです)。</source>
        <translation>There is no trace action &quot;%1&quot; (it is one of %2).</translation>
    </message>
    <message>
        <source>実行中のプログラムでトレース ショートカットの操作をします (トレース中のみ): %1</source>
        <translation>Takes a trace shortcut&apos;s action in the running program (while tracing only): %1</translation>
    </message>
</context>
<context>
    <name>CCommandManager</name>
    <message>
        <source>例外が発生しました。</source>
        <translation>An unexpected error occurred.</translation>
    </message>
</context>
<context>
    <name>CConfigDlg</name>
    <message>
        <source>環境設定</source>
        <translation>Preferences</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>キャンセル</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>表示するディスプレイ(&amp;D)</source>
        <translation>&amp;Display for the layout</translation>
    </message>
    <message>
        <source>メニューホットキー(&amp;M)</source>
        <translation>&amp;Menu hotkey</translation>
    </message>
    <message>
        <source>登録...</source>
        <translation>Set...</translation>
    </message>
    <message>
        <source>クリア</source>
        <translation>Clear</translation>
    </message>
    <message>
        <source>Wayland のネイティブ ウィンドウ上では、calquemaker --trace-menu をデスクトップのショートカットに登録してください。</source>
        <translation>Over native Wayland windows, make calquemaker --trace-menu a keyboard shortcut of the desktop.</translation>
    </message>
    <message>
        <source>GNOME のショートカットに設定(&amp;G)</source>
        <translation>Set as &amp;GNOME shortcut</translation>
    </message>
    <message>
        <source>ホットキーは GNOME のカスタム ショートカットで登録されています。</source>
        <translation>The hotkey is bound as a GNOME custom shortcut.</translation>
    </message>
    <message>
        <source>ホットキーはデスクトップ ポータルで登録されています。</source>
        <translation>The hotkey is bound through the desktop portal.</translation>
    </message>
    <message>
        <source>ホットキーは KDE のグローバル ショートカット (kglobalaccel) で登録されています。</source>
        <translation>The hotkey is bound as a KDE global shortcut (kglobalaccel).</translation>
    </message>
    <message>
        <source>ホットキーは sway のキー バインドで登録されています。</source>
        <translation>The hotkey is bound as a sway key binding.</translation>
    </message>
    <message>
        <source>ホットキーは X11 のキー グラブで、このプログラムのウィンドウ上でだけ効きます。ほかでは calquemaker --trace-menu をデスクトップのショートカットに登録してください。</source>
        <translation>The hotkey is an X11 key grab and works only over this program&apos;s windows. Elsewhere, make calquemaker --trace-menu a keyboard shortcut of the desktop.</translation>
    </message>
    <message>
        <source>GNOME のショートカットを設定できませんでした。</source>
        <translation>The GNOME shortcut could not be set.</translation>
    </message>
    <message>
        <source>トレース ショートカット(&amp;S)...</source>
        <translation>Trace &amp;shortcuts...</translation>
    </message>
</context>
<context>
    <name>CControllerDlg</name>
    <message>
        <source>トレース開始 T</source>
        <translation>Start tracing T</translation>
    </message>
    <message>
        <source>元に戻す Ctrl+Z</source>
        <translation>Undo Ctrl+Z</translation>
    </message>
    <message>
        <source>やり直す Ctrl+Y</source>
        <translation>Redo Ctrl+Y</translation>
    </message>
    <message>
        <source>保存 Ctrl+S</source>
        <translation>Save Ctrl+S</translation>
    </message>
    <message>
        <source>名前を付けて保存 Ctrl+Shift+S</source>
        <translation>Save As Ctrl+Shift+S</translation>
    </message>
    <message>
        <source>開く Ctrl+O</source>
        <translation>Open Ctrl+O</translation>
    </message>
    <message>
        <source>新規作成 Ctrl+N</source>
        <translation>New Ctrl+N</translation>
    </message>
    <message>
        <source>環境設定</source>
        <translation>Preferences</translation>
    </message>
    <message>
        <source>トレース開始</source>
        <translation>Trace</translation>
    </message>
    <message>
        <source>画像追加...</source>
        <translation>Add image...</translation>
    </message>
    <message>
        <source>Undo</source>
        <translation>Undo</translation>
    </message>
    <message>
        <source>Redo</source>
        <translation>Redo</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>SavAs</source>
        <translation>Save As</translation>
    </message>
    <message>
        <source>Load</source>
        <translation>Open</translation>
    </message>
    <message>
        <source>New</source>
        <translation>New</translation>
    </message>
    <message>
        <source>編集時不透明度</source>
        <translation>Edit opacity</translation>
    </message>
    <message>
        <source>表示倍率</source>
        <translation>Zoom</translation>
    </message>
    <message>
        <source>設定</source>
        <translation>Preferences</translation>
    </message>
    <message>
        <source>終了</source>
        <translation>Exit</translation>
    </message>
    <message>
        <source>元に戻す</source>
        <translation>Undo</translation>
    </message>
    <message>
        <source>やり直す</source>
        <translation>Redo</translation>
    </message>
    <message>
        <source>保存</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>名前を付けて保存</source>
        <translation>Save As</translation>
    </message>
    <message>
        <source>開く</source>
        <translation>Open</translation>
    </message>
    <message>
        <source>新規作成</source>
        <translation>New</translation>
    </message>
    <message>
        <source> [自動保存できません]</source>
        <translation> [autosave failing]</translation>
    </message>
    <message>
        <source>%d %%</source>
        <translation>%d%%</translation>
    </message>
</context>
<context>
    <name>CImageObject</name>
    <message>
        <source>ファイルの読み込みに失敗しました。</source>
        <translation>The file could not be read.</translation>
    </message>
    <message>
        <source>レイアウトに埋め込むには大きすぎる画像です。</source>
        <translation>These pictures are too large to embed in the layout.</translation>
    </message>
</context>
<context>
    <name>CKeyInputDlg</name>
    <message>
        <source>キー入力</source>
        <translation>Key Input</translation>
    </message>
    <message>
        <source>キーボードから直接キー入力してください。</source>
        <translation>Press the keys on the keyboard.</translation>
    </message>
</context>
<context>
    <name>CLayoutDlg</name>
    <message>
        <source>なし</source>
        <translation>None</translation>
    </message>
    <message>
        <source>左右反転</source>
        <translation>Flip Horizontally</translation>
    </message>
    <message>
        <source>上下反転</source>
        <translation>Flip Vertically</translation>
    </message>
    <message>
        <source>画像の不透明度</source>
        <translation>Image Opacity</translation>
    </message>
    <message>
        <source>グレー表示</source>
        <translation>Greyscale</translation>
    </message>
    <message>
        <source>線画表示</source>
        <translation>Line Drawing</translation>
    </message>
    <message>
        <source>グリッド</source>
        <translation>Grid</translation>
    </message>
    <message>
        <source>ロック</source>
        <translation>Lock</translation>
    </message>
    <message>
        <source>ロック解除</source>
        <translation>Unlock</translation>
    </message>
    <message>
        <source>画像の場所を指定...</source>
        <translation>Locate picture...</translation>
    </message>
    <message>
        <source>ファイルのオープンに失敗しました。</source>
        <translation>The file could not be opened.</translation>
    </message>
    <message>
        <source>画像ファイル|*.bmp;*.jpg;*.jpeg;*.jpe;*.jfif;*.png|すべてのファイル(*.*)|*.*||</source>
        <translation>Images|*.bmp;*.jpg;*.jpeg;*.jpe;*.jfif;*.png|All files (*.*)|*.*||</translation>
    </message>
    <message>
        <source>CalqueMakerレイアウトファイル(*%s)|*%s||</source>
        <translation>CalqueMaker layouts (*%s)|*%s||</translation>
    </message>
    <message>
        <source>%s への変更内容を保存しますか？</source>
        <translation>Save changes to %s?</translation>
    </message>
    <message>
        <source>削除(&amp;D)	Delete</source>
        <translation>&amp;Delete	Delete</translation>
    </message>
    <message>
        <source>すべて選択(&amp;A)	Ctrl+A</source>
        <translation>Select &amp;All	Ctrl+A</translation>
    </message>
    <message>
        <source>最前面へ移動(&amp;F)</source>
        <translation>Bring to &amp;Front</translation>
    </message>
    <message>
        <source>最背面へ移動(&amp;B)</source>
        <translation>Send to &amp;Back</translation>
    </message>
    <message>
        <source>画面に合わせる</source>
        <translation>Fit to Screen</translation>
    </message>
    <message>
        <source>元のサイズに戻す</source>
        <translation>Original Size</translation>
    </message>
    <message>
        <source>表示をリセット</source>
        <translation>Reset view</translation>
    </message>
    <message>
        <source>画像を追加し、レイアウトしてください。</source>
        <translation>Add images and arrange them first.</translation>
    </message>
    <message>
        <source>コンポジット マネージャーが動作していないため、編集画面を半透明で表示できません。
編集画面は白く不透明に表示され、下のウィンドウは見えません。
picom などのコンポジット マネージャーを起動してから、プログラムを起動し直してください。</source>
        <translation>No compositing manager is running, so the editor cannot be shown translucent.
The editor is shown opaque white and the windows below it cannot be seen.
Start a compositing manager such as picom, then start the program again.</translation>
    </message>
    <message>
        <source>画像を読み込んでいます...</source>
        <translation>Loading images...</translation>
    </message>
    <message>
        <source>レイアウトを読み込んでいます...</source>
        <translation>Loading the layout...</translation>
    </message>
    <message>
        <source>このレイアウトは次のファイルに保存します。

%s</source>
        <translation>This layout is saved to the following file instead.

%s</translation>
    </message>
    <message>
        <source>フォルダー %s を読み取れないため、前回のレイアウトを読み込めませんでした。</source>
        <translation>The folder %s cannot be read, so the previous layout could not be loaded.</translation>
    </message>
    <message>
        <source>前回のレイアウト ファイルを別の名前で残せないため、そのままにしておきます。</source>
        <translation>The previous layout file cannot be kept under another name, so it is left as it is.</translation>
    </message>
    <message>
        <source>対応するすべての画像ファイル</source>
        <translation>All supported pictures</translation>
    </message>
    <message>
        <source>レイアウトに埋め込む</source>
        <translation>Embed in the layout</translation>
    </message>
    <message>
        <source>すべての画像をレイアウトに埋め込む</source>
        <translation>Embed all pictures in the layout</translation>
    </message>
    <message>
        <source>埋め込みを解除</source>
        <translation>Remove embedding</translation>
    </message>
    <message>
        <source>トリミング</source>
        <translation>Crop</translation>
    </message>
    <message>
        <source>トリミング解除</source>
        <translation>Remove crop</translation>
    </message>
    <message>
        <source>画面から取り込む</source>
        <translation>Capture from screen</translation>
    </message>
</context>
<context>
    <name>CMonitors</name>
    <message>
        <source>デフォルト</source>
        <translation>Default</translation>
    </message>
</context>
<context>
    <name>CProject</name>
    <message>
        <source>無題</source>
        <translation>Untitled</translation>
    </message>
</context>
<context>
    <name>CSaveFailureNotice</name>
    <message>
        <source>レイアウトを自動保存できませんでした。

%s</source>
        <translation>The layout could not be saved automatically.

%s</translation>
    </message>
</context>
<context>
    <name>CTraceDlg</name>
    <message>
        <source>コンポジット マネージャーが動作していないため、トレース画像を半透明で表示できません。
画像のない部分は黒く表示され、下のウィンドウは見えません（マウス操作は下のウィンドウに届きます）。
picom などのコンポジット マネージャーを起動してから、もう一度トレース モードにしてください。</source>
        <translation>No compositing manager is running, so the trace images cannot be shown translucent.
Where there is no image the screen is black and the windows below cannot be seen (the mouse still reaches them).
Start a compositing manager such as picom, then enter trace mode again.</translation>
    </message>
    <message>
        <source>レイアウト編集(&amp;L)</source>
        <translation>Edit &amp;Layout</translation>
    </message>
    <message>
        <source>不透明度(&amp;T)</source>
        <translation>Opaci&amp;ty</translation>
    </message>
    <message>
        <source>無効(&amp;D)</source>
        <translation>&amp;Disable</translation>
    </message>
    <message>
        <source>キャンセル(&amp;C)</source>
        <translation>&amp;Cancel</translation>
    </message>
    <message>
        <source>終了(&amp;X)</source>
        <translation>E&amp;xit</translation>
    </message>
    <message>
        <source>%s
%s%s
不透明度 %d%%</source>
        <translation>%s
%s%s
Opacity %d%%</translation>
    </message>
    <message>
        <source>レイアウトを自動保存できません</source>
        <translation>The layout cannot be saved automatically</translation>
    </message>
    <message>
        <source>位置合わせ</source>
        <translation>Adjust position</translation>
    </message>
</context>
<context>
    <name>CTraceShortcutsDlg</name>
    <message>
        <source>トレース ショートカット</source>
        <translation>Trace Shortcuts</translation>
    </message>
</context>
<context>
    <name>CWidgetLongTask</name>
    <message>
        <source>キャンセル</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>IHotKeyService</name>
    <message>
        <source>画像の表示/非表示</source>
        <translation>Show/hide the pictures</translation>
    </message>
    <message>
        <source>トレースの不透明度 -10%</source>
        <translation>Trace opacity -10%</translation>
    </message>
    <message>
        <source>トレースの不透明度 +10%</source>
        <translation>Trace opacity +10%</translation>
    </message>
    <message>
        <source>レイアウト編集に戻る</source>
        <translation>Back to the layout editor</translation>
    </message>
    <message>
        <source>位置合わせ</source>
        <translation>Adjust position</translation>
    </message>
    <message>
        <source>メニューホットキー</source>
        <translation>Menu hotkey</translation>
    </message>
    <message>
        <source>画面から取り込む</source>
        <translation>Capture from screen</translation>
    </message>
</context>
<context>
    <name>IScreenCapture</name>
    <message>
        <source>画面を取り込めませんでした。</source>
        <translation>The screen could not be captured.</translation>
    </message>
</context>
</TS>
