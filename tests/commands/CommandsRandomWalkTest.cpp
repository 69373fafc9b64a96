// Long seeded random sequences of commands, undos, redos, selection changes,
// saves and history replacements, checked after every step against a plain
// model of the layout and of the history. Every decoded picture is watched
// through a copy that shares its pixels: the copy becomes detached exactly
// when the object that owned the picture is freed, so a leaked object and one
// freed too early both show (the address sanitizer adds double frees).
#include "commands/CommandAddImage.h"
#include "commands/CommandManager.h"
#include "commands/CommandObjectDelete.h"
#include "commands/CommandObjectOrder.h"
#include "commands/CommandObjectPosition.h"
#include "document/Project.h"
#include "support/RecordingUserInterface.h"
#include "support/TestFiles.h"

#include <QImage>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <numeric>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

struct Geometry {
    PointF center;
    SizeF size;
    float angle = 0.0f;
};

Geometry GeometryOf(const CImageObject& object)
{
    return {object.m_ptCenter, object.m_size, object.m_fAngle};
}

// Exact bits, no tolerance: the model keeps the same floats that were written to the object, and
// undo and redo must return just those.
bool Same(const Geometry& a, const Geometry& b)
{
    const float x[5] = {a.center.X, a.center.Y, a.size.Width, a.size.Height, a.angle};
    const float y[5] = {b.center.X, b.center.Y, b.size.Width, b.size.Height, b.angle};
    return std::memcmp(x, y, sizeof x) == 0;
}

// One object as the model expects it: which instance, which decoded picture,
// and its geometry.
struct Item {
    // Only compared as an address and never dereferenced, so the model does not depend on the
    // object being alive.
    const CImageObject* object;
    // The cache key of the decoded QImage, which is also the key into m_watched.
    qint64 picture;
    Geometry geometry;
};
using Items = std::vector<Item>;

// What one recorded command does: the collection before and after it, and
// the selection its undo and its redo leave.
struct Recorded {
    // Both are full copies of the model's collection, so undoing or redoing in the model is a
    // plain assignment and shares no logic with the commands under test.
    Items before;
    Items after;
    std::vector<int> selectionUndone;
    std::vector<int> selectionRedone;
};

struct PictureFile {
    CString path;
    float width;
    float height;
};

// Drives a real project and history side by side with the model. Every operation updates both, and
// Check then compares them, so a step must leave the model complete before it returns.
class RandomWalk {
public:
    explicit RandomWalk(unsigned seed) : m_random(seed)
    {
        const char* names[] = {"a.png", "b.bmp", "c.png", "d.bmp"};
        for (int i = 0; i < 4; ++i) {
            // The sizes are 2x5, 3x4, 4x3 and 5x2. As no two are alike, the size check in Add also
            // notices a wrong file.
            WritePicture(m_dir / names[i], 2 + i, 5 - i);
            m_pictures.push_back({PathString(m_dir / names[i]), 2.0f + i, 5.0f - i});
        }
        // Nothing ever writes this file, so loading it must fail.
        m_unreadable = PathString(m_dir / "gone.png");
        NewLayout();
    }

    void Step()
    {
        // The bounds are cumulative, so the share of a branch is its distance from the bound
        // before: Undo gets 72 - 54 = 18 in 100. Add, Delete, Order and Position together get 52,
        // which lets the undo list grow to its limit.
        const unsigned roll = Pick(100);
        if (roll < 15)
            Add();
        else if (roll < 17)
            AddUnreadable();
        else if (roll < 29)
            Delete();
        else if (roll < 39)
            Order(Pick(2) == 0);
        else if (roll < 54)
            Position();
        else if (roll < 72)
            Undo();
        else if (roll < 84)
            Redo();
        else if (roll < 96)
            SelectRandomly();
        else if (roll < 98)
            Save();
        else if (roll < 99)
            ReplaceHistory();
        else
            ReplaceLayout();
    }

    void Check()
    {
        const CImageObjects& objects = m_project->m_objects;
        // The sizes must agree before the loop, which uses one index for both collections.
        ASSERT_EQ(objects.GetSize(), static_cast<int>(m_items.size()));
        for (int i = 0; i < objects.GetSize(); ++i) {
            const Item& item = m_items[static_cast<size_t>(i)];
            ASSERT_EQ(objects[i], item.object) << "at index " << i;
            // Equal keys mean the same decoded pixel data, not merely a picture that looks the
            // same.
            ASSERT_EQ(objects[i]->m_pImage->Image().cacheKey(), item.picture) << "at index " << i;
            ASSERT_TRUE(Same(GeometryOf(*objects[i]), item.geometry)) << "at index " << i;
        }
        // The selection is compared in its own order, not sorted.
        ASSERT_EQ(std::vector<int>(m_project->m_pSelection->begin(), m_project->m_pSelection->end()), m_selection);
        ASSERT_EQ(m_history->CanUndo(), !m_undo.empty());
        ASSERT_EQ(m_history->CanRedo(), !m_redo.empty());
        ASSERT_EQ(m_history->m_listUndo.GetCount(), static_cast<int>(m_undo.size()));
        ASSERT_EQ(m_history->m_listRedo.GetCount(), static_cast<int>(m_redo.size()));
        ASSERT_EQ(m_history->m_nModifyCount, m_count);
        ASSERT_EQ(m_history->IsModified(), m_count != 0);
        ASSERT_NO_FATAL_FAILURE(CheckLive());
    }

    // Destroys the history, then the layout, checking what each frees.
    void Finish()
    {
        // With the history gone, only the pictures of objects in the current layout may remain.
        // Clearing both model lists makes CheckLive expect exactly that.
        m_history.reset();
        m_undo.clear();
        m_redo.clear();
        ASSERT_NO_FATAL_FAILURE(CheckLive());
        m_project.reset();
        m_items.clear();
        ASSERT_NO_FATAL_FAILURE(CheckLive());
        ASSERT_TRUE(m_watched.empty());
    }

    int Executed() const { return m_executed; }
    int Trimmed() const { return m_trimmed; }

private:
    // Returns 0 to n - 1, so n must not be zero. The remainder is slightly uneven, which does not
    // matter here.
    unsigned Pick(size_t n) { return static_cast<unsigned>(m_random() % n); }

    // Gives -1250 to 1250 in steps of 0.125, which a float holds exactly. The inner cast to int is
    // needed because subtracting 10000 from a smaller unsigned value would wrap around.
    float RandomFloat() { return static_cast<float>(static_cast<int>(Pick(20001)) - 10000) / 8.0f; }

    // Exactly the pictures that some reachable state of the layout holds are alive.
    void CheckLive()
    {
        // A picture counts as reachable if it is in the current layout or in the before or after
        // state of any command that can still be undone or redone.
        std::set<qint64> expected;
        auto collect = [&](const Items& items) {
            for (const Item& item : items)
                expected.insert(item.picture);
        };
        collect(m_items);
        for (const auto* list : {&m_undo, &m_redo}) {
            for (const Recorded& r : *list) {
                collect(r.before);
                collect(r.after);
            }
        }
        for (auto it = m_watched.begin(); it != m_watched.end();) {
            // Detached means that the copy in m_watched is the last holder of the pixels, so the
            // object that loaded them is gone.
            const bool alive = !it->second.isDetached();
            ASSERT_EQ(alive, expected.count(it->first) == 1) << "picture " << it->first;
            // A freed picture leaves the map once it has been checked. erase returns the next
            // iterator, which keeps the loop valid.
            it = alive ? std::next(it) : m_watched.erase(it);
        }
        // The loop only visits watched pictures. Equal sizes add the other half: no expected
        // picture is missing from the map.
        ASSERT_EQ(m_watched.size(), expected.size());
    }

    // Callers change m_items first and pass the earlier state as before, because the current
    // m_items is stored here as the state after the command.
    void Record(Items before, std::vector<int> selectionUndone, std::vector<int> selectionRedone)
    {
        m_undo.push_back({std::move(before), m_items, std::move(selectionUndone), std::move(selectionRedone)});
        // A new command discards whatever could be redone, so pictures held only by those entries
        // must now be freed.
        m_redo.clear();
        ++m_count;
        ++m_executed;
        // One command is added at a time, so the list exceeds the limit by at most one and
        // dropping the oldest entry is enough.
        if (m_undo.size() > static_cast<size_t>(CCommandManager::kMaxCommands)) {
            m_undo.pop_front();
            ++m_trimmed;
        }
    }

    void Add()
    {
        const PictureFile& file = m_pictures[Pick(m_pictures.size())];
        // A file of its own for every object: objects showing one file would
        // share its picture, and one freed too early would not show.
        const std::filesystem::path copy = m_dir / ("added-" + std::to_string(++m_added) +
                                                    std::filesystem::path(file.path.ToUtf8()).extension().string());
        std::filesystem::copy_file(file.path.ToUtf8(), copy);
        Items before = m_items;
        ASSERT_TRUE(m_history->Execute(new CCommandAddImage(m_project.get(), PathString(copy))));
        // A new object goes to the end of the collection.
        const CImageObject* object = m_project->m_objects[m_project->m_objects.GetSize() - 1];
        ASSERT_TRUE(object->m_pImage);
        ASSERT_TRUE(Same(GeometryOf(*object), {{0.0f, 0.0f}, {file.width, file.height}, 0.0f}));
        const QImage& picture = object->m_pImage->Image();
        // A known key would mean that two objects share one picture, and the watch could no longer
        // tell which of them was freed.
        ASSERT_EQ(m_watched.count(picture.cacheKey()), 0u);
        m_watched.emplace(picture.cacheKey(), picture);
        m_items.push_back({object, picture.cacheKey(), GeometryOf(*object)});
        const int index = static_cast<int>(m_items.size()) - 1;
        m_selection = {index};
        // Undoing an add leaves nothing selected, and redoing it selects the new object.
        Record(std::move(before), {}, {index});
    }

    void AddUnreadable()
    {
        // Messages pile up over the walk, so the list is emptied to count only the one from this
        // load.
        m_ui.messages.clear();
        // The model stays untouched: the Check after this step proves that a failed command
        // changes neither the layout nor the history.
        ASSERT_FALSE(m_history->Execute(new CCommandAddImage(m_project.get(), m_unreadable)));
        ASSERT_EQ(m_ui.messages.size(), 1u);
        ASSERT_EQ(m_ui.messages[0].text, CString(u"ファイルの読み込みに失敗しました。\n\n") + m_unreadable);
    }

    void Delete()
    {
        Items before = m_items;
        std::vector<int> sorted = m_selection;
        std::sort(sorted.begin(), sorted.end());
        // Erases from the highest index down, so the lower ones stay valid: for a selection of 3
        // and 1, index 3 goes first and 1 still names the right item.
        for (auto it = sorted.rbegin(); it != sorted.rend(); ++it)
            m_items.erase(m_items.begin() + *it);
        m_selection.clear();
        // Succeeds for an empty selection too, and is recorded like any other delete.
        ASSERT_TRUE(m_history->Execute(new CCommandObjectDelete(m_project.get())));
        // The undo selects the restored objects in ascending order, whatever order they were
        // selected in.
        Record(std::move(before), sorted, {});
    }

    void Order(bool toBack)
    {
        if (m_selection.size() != 1) {
            ASSERT_FALSE(m_history->Execute(new CCommandObjectOrder(m_project.get(), toBack)));
            return;
        }
        Items before = m_items;
        const int from = m_selection[0];
        const Item item = m_items[static_cast<size_t>(from)];
        m_items.erase(m_items.begin() + from);
        // The item is already out, so the remaining size is the index of the last place: of five
        // items four remain, and the moved one goes to 4.
        const int to = toBack ? 0 : static_cast<int>(m_items.size());
        m_items.insert(m_items.begin() + to, item);
        m_selection = {to};
        ASSERT_TRUE(m_history->Execute(new CCommandObjectOrder(m_project.get(), toBack)));
        Record(std::move(before), {from}, {to});
    }

    // As a drag does: snapshot, change some of the selected objects, record.
    void Position()
    {
        CObjectPositions start;
        m_project->m_pSelection->GetPositions(start);
        Items before = m_items;
        for (int index : m_selection) {
            // About one in four selected objects keeps its geometry, though the command still
            // covers it.
            if (Pick(4) == 0)
                continue;
            const Geometry g{{RandomFloat(), RandomFloat()}, {RandomFloat(), RandomFloat()}, RandomFloat()};
            CImageObject& object = *m_project->m_objects[index];
            object.m_ptCenter = g.center;
            object.m_size = g.size;
            object.m_fAngle = g.angle;
            m_items[static_cast<size_t>(index)].geometry = g;
        }
        // An empty selection or an unchanged geometry still gives a recorded command.
        ASSERT_TRUE(m_history->Execute(new CCommandObjectPosition(m_project.get(), start)));
        Record(std::move(before), m_selection, m_selection);
    }

    void Undo()
    {
        const bool done = m_history->Undo();
        ASSERT_EQ(done, !m_undo.empty());
        if (!done)
            return;
        // The entry changes lists first and is then read from its new place, as the slot it came
        // from is moved-from and popped.
        m_redo.push_back(std::move(m_undo.back()));
        m_undo.pop_back();
        m_items = m_redo.back().before;
        m_selection = m_redo.back().selectionUndone;
        // The count can drop below zero: a save sets it to 0, an undo makes it -1, which still
        // counts as modified, and a redo returns it to 0.
        --m_count;
    }

    void Redo()
    {
        const bool done = m_history->Redo();
        ASSERT_EQ(done, !m_redo.empty());
        if (!done)
            return;
        m_undo.push_back(std::move(m_redo.back()));
        m_redo.pop_back();
        m_items = m_undo.back().after;
        m_selection = m_undo.back().selectionRedone;
        ++m_count;
    }

    // Distinct indices in any order; one index most often, as clicks give.
    void SelectRandomly()
    {
        std::vector<int> all(m_items.size());
        std::iota(all.begin(), all.end(), 0);
        std::shuffle(all.begin(), all.end(), m_random);
        // Three of the seven entries are 1. The last one selects the whole layout.
        const size_t counts[] = {0, 1, 1, 1, 2, 3, all.size()};
        // The limit keeps resize from adding indices that do not exist when the layout holds fewer
        // objects than the count drawn.
        all.resize(std::min(all.size(), counts[Pick(std::size(counts))]));
        m_selection = all;
        m_project->m_pSelection->RemoveAll();
        for (int index : all)
            m_project->m_pSelection->Add(index);
    }

    void Save()
    {
        // Only the count starts again; both lists stay, so undo and redo work across a save.
        m_history->ResetModifyCount();
        m_count = 0;
    }

    void ReplaceHistory()
    {
        // The old history is destroyed while the layout lives on, so objects in the layout must
        // survive and those held only by commands must go.
        m_history = std::make_unique<CCommandManager>();
        m_undo.clear();
        m_redo.clear();
        m_count = 0;
    }

    // As New does: the project goes first, then the history with its commands.
    void ReplaceLayout()
    {
        m_project.reset();
        m_history.reset();
        NewLayout();
    }

    // m_watched is deliberately left alone: the next CheckLive expects no pictures at all and so
    // verifies that the old layout and history freed theirs.
    void NewLayout()
    {
        m_project = std::make_unique<CProject>();
        m_history = std::make_unique<CCommandManager>();
        m_items.clear();
        m_selection.clear();
        m_undo.clear();
        m_redo.clear();
        m_count = 0;
    }

    std::mt19937 m_random;
    TempDir m_dir;
    std::vector<PictureFile> m_pictures;
    int m_added = 0;
    CString m_unreadable;
    CRecordingUserInterface m_ui;
    // Members are destroyed in reverse order, so when a failed assertion skips Finish, the history
    // still goes before the project, and both go before m_ui and the directory.
    std::unique_ptr<CProject> m_project;
    std::unique_ptr<CCommandManager> m_history;

    Items m_items;
    std::vector<int> m_selection;
    std::deque<Recorded> m_undo;
    std::deque<Recorded> m_redo;
    int m_count = 0;
    std::map<qint64, QImage> m_watched;
    int m_executed = 0;
    int m_trimmed = 0;
};

class CommandsRandomWalkTest : public testing::TestWithParam<unsigned> {};

} // namespace

TEST_P(CommandsRandomWalkTest, MatchesTheModelAndFreesEachObjectExactlyOnce)
{
    RandomWalk walk(GetParam());
    for (int step = 0; step < 3000; ++step) {
        SCOPED_TRACE(step);
        // A failed ASSERT only returns from the function it is in, so this wrapper is needed to
        // stop the walk at the first faulty step.
        ASSERT_NO_FATAL_FAILURE(walk.Step());
        ASSERT_NO_FATAL_FAILURE(walk.Check());
    }
    ASSERT_NO_FATAL_FAILURE(walk.Finish());
    // The walk did reach the depth limit.
    EXPECT_GT(walk.Trimmed(), 0);
    // Guards against a walk that passes because most of its steps did nothing.
    EXPECT_GT(walk.Executed(), 1000);
}

// The end of the range is excluded, so the seeds are 1 to 8.
INSTANTIATE_TEST_SUITE_P(Seeds, CommandsRandomWalkTest, testing::Range(1u, 9u));
