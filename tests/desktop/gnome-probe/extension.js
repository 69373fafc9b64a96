// The desktop tests' view into a private GNOME Shell session (started by
// scripts/gnomesession), on the session bus as org.gnome.Shell at
// /org/calquemaker/SessionProbe. Input goes through virtual devices of the
// compositor's own seat, as a remote desktop's would; the shell refuses its
// Screenshot and Eval methods to other clients, so the pictures and the
// state come from here.
const { Clutter, Gio, GLib, Meta, Shell } = imports.gi;
const Main = imports.ui.main;

const kInterface = `<node>
  <interface name="org.calquemaker.SessionProbe">
    <method name="Ready"><arg type="b" direction="out"/></method>
    <method name="PointerMove"><arg type="i" direction="in"/><arg type="i" direction="in"/></method>
    <method name="Button"><arg type="u" direction="in"/><arg type="b" direction="in"/></method>
    <method name="Key"><arg type="s" direction="in"/><arg type="b" direction="in"/></method>
    <method name="Pointer"><arg type="i" direction="out"/><arg type="i" direction="out"/></method>
    <method name="Focus"><arg type="s" direction="out"/></method>
    <method name="Windows"><arg type="as" direction="out"/></method>
    <method name="WindowAt"><arg type="i" direction="in"/><arg type="i" direction="in"/>
      <arg type="s" direction="out"/></method>
    <method name="MoveWindow">
      <arg type="s" direction="in"/><arg type="i" direction="in"/><arg type="i" direction="in"/>
      <arg type="b" direction="out"/>
    </method>
    <method name="Screenshot"><arg type="s" direction="in"/><arg type="b" direction="out"/></method>
    <method name="WorkArea"><arg type="i" direction="out"/><arg type="i" direction="out"/>
      <arg type="i" direction="out"/><arg type="i" direction="out"/></method>
  </interface>
</node>`;

function describe(window) {
    const r = window.get_frame_rect();
    return `${window.get_title()}\t${window.get_wm_class()}\t${window.get_client_type() === Meta.WindowClientType.X11 ? 'x11' : 'wayland'}\t${r.x},${r.y},${r.width},${r.height}`;
}

class Probe {
    constructor() {
        this._ready = false;
        const seat = Clutter.get_default_backend().get_default_seat();
        this._pointer = seat.create_virtual_device(Clutter.InputDeviceType.POINTER_DEVICE);
        this._keyboard = seat.create_virtual_device(Clutter.InputDeviceType.KEYBOARD_DEVICE);
    }

    Ready() {
        return this._ready && !Main.overview.visible && !Main.overview.animationInProgress;
    }

    PointerMove(x, y) {
        this._pointer.notify_absolute_motion(GLib.get_monotonic_time(), x, y);
    }

    Button(button, pressed) {
        this._pointer.notify_button(GLib.get_monotonic_time(), button,
            pressed ? Clutter.ButtonState.PRESSED : Clutter.ButtonState.RELEASED);
    }

    Key(name, pressed) {
        const keyval = Clutter[`KEY_${name}`];
        if (keyval === undefined)
            throw new Error(`no key ${name}`);
        this._keyboard.notify_keyval(GLib.get_monotonic_time(), keyval,
            pressed ? Clutter.KeyState.PRESSED : Clutter.KeyState.RELEASED);
    }

    Pointer() {
        const [x, y] = global.get_pointer();
        return [x, y];
    }

    Focus() {
        const window = global.display.focus_window;
        return window ? describe(window) : '';
    }

    Windows() {
        return global.get_window_actors().map(actor => describe(actor.get_meta_window()));
    }

    // The window a click at the point goes to, as the shell picks it (X11
    // windows by their input shape).
    WindowAt(x, y) {
        let actor = global.stage.get_actor_at_pos(Clutter.PickMode.REACTIVE, x, y);
        while (actor && !(actor instanceof Meta.WindowActor))
            actor = actor.get_parent();
        if (!actor)
            return '';
        const window = actor.get_meta_window();
        return `${describe(window)}\t${window.is_override_redirect() ? 'override-redirect' : 'managed'}`;
    }

    MoveWindow(title, x, y) {
        const actor = global.get_window_actors().find(a => a.get_meta_window().get_title() === title);
        if (!actor)
            return false;
        actor.get_meta_window().move_frame(true, x, y);
        return true;
    }

    ScreenshotAsync([path], invocation) {
        const stream = Gio.File.new_for_path(path).replace(null, false, Gio.FileCreateFlags.NONE, null);
        new Shell.Screenshot().screenshot(false, stream, (shooter, result) => {
            let ok = false;
            try {
                shooter.screenshot_finish(result);
                ok = true;
            } catch (e) {
                logError(e, 'session probe screenshot');
            }
            stream.close(null);
            invocation.return_value(new GLib.Variant('(b)', [ok]));
        });
    }

    WorkArea() {
        const r = Main.layoutManager.getWorkAreaForMonitor(Main.layoutManager.primaryIndex);
        return [r.x, r.y, r.width, r.height];
    }
}

class Extension {
    enable() {
        this._probe = new Probe();
        this._object = Gio.DBusExportedObject.wrapJSObject(kInterface, this._probe);
        this._object.export(Gio.DBus.session, '/org/calquemaker/SessionProbe');
        // The session starts in the overview; the tests want the desktop.
        const settle = () => {
            Main.overview.hide();
            this._probe._ready = true;
        };
        if (Main.layoutManager._startingUp)
            Main.layoutManager.connect('startup-complete', settle);
        else
            settle();
    }

    disable() {
        this._object.unexport();
        this._object = null;
        this._probe = null;
    }
}

function init() {
    return new Extension();
}
