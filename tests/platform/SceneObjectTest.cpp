/*
 * Builds small object trees in a test scene and checks how parenting, activation, lookup, layout,
 * copying and destruction behave. The scene keeps the objects and hands out references, which hold
 * until a destruction is applied. Probe behaviours write their lifecycle calls into one shared
 * journal, which turns the order of calls across objects into a list that can be compared. Awake
 * comes from building or activating, Start and Update from stepping the loop. Destroy merely
 * queues; the queue is applied late in a frame or by ApplyDestroyed, so tests step the loop before
 * looking for what is left.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/loop/Loop.h"
#include "platform/scene/Behaviour.h"
#include "platform/scene/CloneMap.h"
#include "platform/scene/ResolutionScaler.h"
#include "platform/scene/Text.h"
#include "support/SceneTest.h"

using namespace Platform;

namespace {

std::vector<std::string> ChildNames(const GameObject& o) {
    std::vector<std::string> names;
    for (const auto& c : o.children()) names.push_back(c->name());
    return names;
}

// Records lifecycle calls into a shared journal as "<object>.<call>".
class Probe : public Behaviour {
  public:
    // A null journal makes a silent probe; a given one is borrowed and has to outlive the
    // behaviour, because OnDestroy still writes to it.
    explicit Probe(std::vector<std::string>* journal = nullptr) : journal_(journal) {}
    void Awake() override { Note("Awake"); }
    void Start() override { Note("Start"); }
    void Update() override { Note("Update"); }
    void OnApplicationFocus(bool focused) override { Note(focused ? "Focus" : "Blur"); }
    void OnDestroy() override { Note("OnDestroy"); }
    std::vector<std::string>* journal_;

  private:
    void Note(const char* what) {
        if (journal_) journal_->push_back(gameObject().name() + "." + what);
    }
};

class SceneObjectTest : public Testing::SceneTest {
  protected:
    std::vector<std::string> journal;
};

TEST_F(SceneObjectTest, ReparentingKeepsOrderAndRefusesCycles) {
    GameObject& a = scene().CreateObject("A");
    GameObject& b = scene().CreateObject("B");
    GameObject& c0 = a.AddChild("c0");
    a.AddChild("c1");
    GameObject& c2 = a.AddChild("c2");
    EXPECT_EQ(ChildNames(a), (std::vector<std::string>{"c0", "c1", "c2"}));

    c0.SetParent(&b);
    EXPECT_EQ(c0.parent(), &b);
    EXPECT_EQ(ChildNames(a), (std::vector<std::string>{"c1", "c2"}));

    // The index counts places among the new siblings: c1 and c2 are there, so 1 puts c0 between
    // them.
    c0.SetParent(&a, 1);
    EXPECT_EQ(ChildNames(a), (std::vector<std::string>{"c1", "c0", "c2"}));
    c2.SetAsFirstSibling();
    EXPECT_EQ(ChildNames(a), (std::vector<std::string>{"c2", "c1", "c0"}));
    EXPECT_EQ(c0.GetSiblingIndex(), 2u);
    c0.SetParent(&a, 99);  // clamped: last
    EXPECT_EQ(ChildNames(a).back(), "c0");

    c0.SetParent(nullptr);
    EXPECT_EQ(c0.parent(), nullptr);
    EXPECT_EQ(scene().rootCount(), 3u);

    // c2 is a child of a, so this move would close a loop and cut both off from the roots; the
    // refusal has to leave c2 where it was.
    EXPECT_THROW(a.SetParent(&c2), std::logic_error) << "parent under its own child";
    EXPECT_THROW(a.SetParent(&a), std::logic_error);
    EXPECT_EQ(c2.parent(), &a) << "a refused move changes nothing";
}

TEST_F(SceneObjectTest, ActiveInHierarchyNeedsEveryAncestorActive) {
    GameObject& top = scene().CreateObject("Top");
    GameObject& mid = top.AddChild("Mid");
    GameObject& leaf = mid.AddChild("Leaf");
    top.SetActive(false);
    EXPECT_TRUE(leaf.activeSelf());
    EXPECT_FALSE(leaf.activeInHierarchy());
    top.SetActive(true);
    mid.SetActive(false);
    EXPECT_FALSE(leaf.activeInHierarchy());
    EXPECT_TRUE(top.activeInHierarchy());
    leaf.SetParent(&top);
    EXPECT_TRUE(leaf.activeInHierarchy()) << "moved out from under the hidden parent";
}

TEST_F(SceneObjectTest, FindsByPathAndByName) {
    GameObject& board = scene().CreateObject("Storyboard");
    GameObject& view = board.AddChild("LoadingView");
    GameObject& canvas = view.AddChild("Canvas");
    GameObject& content = canvas.AddChild("ViewContent");
    GameObject& safe = content.AddChild("SafeArea");
    EXPECT_EQ(scene().Find("Storyboard/LoadingView/Canvas/ViewContent/SafeArea"), &safe);
    // A path asked of an object starts at its children, while one asked of the scene starts with
    // the name of a root.
    EXPECT_EQ(canvas.Find("ViewContent/SafeArea"), &safe);
    EXPECT_EQ(canvas.Find("SafeArea"), nullptr) << "path steps are direct children";
    EXPECT_EQ(board.FindInDescendants("SafeArea"), &safe);
    EXPECT_EQ(scene().Find("Storyboard/Nope"), nullptr);
    EXPECT_EQ(safe.Path(), "Storyboard/LoadingView/Canvas/ViewContent/SafeArea");
}

TEST_F(SceneObjectTest, WorldPositionsFollowCanvasScaleAnchorsPivotsAndRotation) {
    // The root canvas is laid out in 768 x 1024 units, each two screen units.
    GameObject& view = scene().CreateObject("View");
    GameObject& canvas = view.AddChild("Canvas");
    view.localPosition = {5000, 5000, 0};  // a root canvas ignores what is above it
    canvas.AddComponent<Canvas>();
    canvas.AddComponent<ResolutionScaler>().referenceResolution = {768, 1024};
    EXPECT_EQ(canvas.RectSize(), (Vec2{768, 1024}));

    GameObject& box = canvas.AddChild("Box");
    box.size = {200, 100};
    box.localPosition = {100, 50, 0};
    GameObject& corner = canvas.AddChild("Corner");
    corner.anchor = {1, 1};  // the canvas's top-right
    corner.pivot = {1, 1};
    corner.size = {40, 20};
    GameObject& turned = box.AddChild("Turned");
    box.localRotation = 90;
    turned.localPosition = {10, 0, 0};

    // Positions are in screen units from the canvas centre, at two per canvas unit. The box at
    // (100, 50) lands on (200, 100). The canvas's top-right is (384, 512) from its centre, so
    // (768, 1024); with its pivot in that corner, the 40 by 20 rectangle has its centre half its
    // size inside, (20, 10) canvas units or (40, 20) screen units. The child at (10, 0) in the box
    // is turned to (0, 10), which adds (0, 20) to the box: (200, 120).
    struct Case {
        const char* name;
        Vec2 actual, expected;
    } cases[] = {
        {"box pivot", box.WorldPosition().xy(), {200, 100}},
        {"anchored corner pivot", corner.WorldPosition().xy(), {768, 1024}},
        {"anchored corner centre", corner.WorldCentre(), {768 - 40, 1024 - 20}},
        {"child of a box turned 90 degrees", turned.WorldPosition().xy(), {200, 120}},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(c.actual.x, c.expected.x, 1e-3) << c.name;
        EXPECT_NEAR(c.actual.y, c.expected.y, 1e-3) << c.name;
    }

    // The inverse of the same chain: (-300, 400) is (-150, 200) in canvas units, (-250, 150) from
    // the box, and (150, 250) once the quarter turn is undone, which is what the local position
    // has to become.
    turned.SetWorldPosition({-300, 400, 0});
    EXPECT_NEAR(turned.WorldPosition().x, -300, 1e-3);
    EXPECT_NEAR(turned.WorldPosition().y, 400, 1e-3);
}

TEST_F(SceneObjectTest, ComponentLookupFindsBuiltInsAndSubclassesAndRefusesSecondBuiltIn) {
    GameObject& o = scene().CreateObject("O");
    Image& image = o.AddComponent<Image>();
    Probe& probe = o.AddComponent<Probe>();
    EXPECT_EQ(o.GetComponent<Image>(), &image);
    EXPECT_EQ(o.GetComponent<Probe>(), &probe);
    EXPECT_EQ(o.GetComponent<Behaviour>(), &probe) << "found through its base class";
    EXPECT_EQ(o.GetComponent<Text>(), nullptr);
    EXPECT_THROW(o.AddComponent<Image>(), std::logic_error);
    EXPECT_EQ(o.componentCount(), 2u);

    GameObject& hidden = o.AddChild("Hidden");
    hidden.AddComponent<Text>();
    hidden.SetActive(false);
    GameObject& shown = o.AddChild("Shown");
    Text& shownText = shown.AddComponent<Text>();
    EXPECT_EQ(o.GetComponentInChildren<Text>(), &shownText) << "inactive objects are skipped";
    EXPECT_EQ(o.GetComponentsInChildren<Text>(true).size(), 2u);
    EXPECT_EQ(shown.GetComponentInParent<Image>(), &image);
}

TEST_F(SceneObjectTest, AwakeWaitsForTheBuildAndForActivationThenStartPrecedesUpdate) {
    {
        // While this scope is open Awake is held back; its end wakes the active objects in the
        // order they were made. Hidden's probe is passed over and waits for its own activation.
        Scene::BuildScope build(scene());
        GameObject& first = scene().CreateObject("First");
        first.AddComponent<Probe>(&journal);
        GameObject& hidden = scene().CreateObject("Hidden");
        hidden.SetActive(false);
        hidden.AddComponent<Probe>(&journal);
        scene().CreateObject("Second").AddComponent<Probe>(&journal);
        EXPECT_TRUE(journal.empty()) << "no Awake while the scene is being built";
    }
    EXPECT_EQ(journal, (std::vector<std::string>{"First.Awake", "Second.Awake"}));
    journal.clear();

    loop().Step();
    // Both Starts come before either Update, so an Update can rely on what the other object's
    // Start has set up.
    EXPECT_EQ(journal, (std::vector<std::string>{"First.Start", "Second.Start", "First.Update",
                                                 "Second.Update"}));
    journal.clear();

    scene().Find("Hidden")->SetActive(true);
    // Outside a build scope, activating wakes the object inside the SetActive call, with no frame
    // in between; Start still waits for the next step.
    EXPECT_EQ(journal, (std::vector<std::string>{"Hidden.Awake"}));
    scene().Find("First")->GetComponent<Probe>()->enabled = false;
    journal.clear();
    loop().Step();
    EXPECT_EQ(journal, (std::vector<std::string>{"Hidden.Start", "Hidden.Update", "Second.Update"}))
        << "behaviours run in the order they were added";

    journal.clear();
    scene().SendApplicationFocus(true);
    EXPECT_EQ(journal, (std::vector<std::string>{"Hidden.Focus", "Second.Focus"}));
}

TEST_F(SceneObjectTest, FaultInOneUpdateIsLoggedAndTheOthersStillRun) {
    struct Faulty : Behaviour {
        void Update() override { throw std::runtime_error("bad reply"); }
    };
    // Broken is made first so that its exception comes before Fine's turn; a loop that gave up
    // there would leave Fine without an Update.
    scene().CreateObject("Broken").AddComponent<Faulty>();
    scene().CreateObject("Fine").AddComponent<Probe>(&journal);
    loop().Step();
    EXPECT_TRUE(log_->Contains("Update of Broken: bad reply"));
    EXPECT_EQ(journal.back(), "Fine.Update");
}

// A tile template whose component points at its own label, at its own button, and at a shared
// object outside the template.
class Tile : public Behaviour {
  public:
    Text* label = nullptr;
    GameObject* badge = nullptr;
    GameObject* shared = nullptr;
    int clicks = 0;
    std::string labelSeenAtAwake;
    void Awake() override {
        // On the template, label is still null when the Tile is added, since the test sets it
        // afterwards; hence the check.
        labelSeenAtAwake = label ? label->gameObject().Path() : "";
        // The handler captures this, so each Tile has to add its own: one carried over by copying
        // would count clicks on the template.
        if (auto* b = gameObject().GetComponent<Button>()) b->onClick.Add([this] { ++clicks; });
    }
    // A copied Tile starts with the template's pointer values. The map turns a pointer to
    // something inside the template into its counterpart in the copy and returns one to an outside
    // object unchanged, so label and badge move over while shared stays. A pointer into the
    // template that was left out here would keep aiming at it and dangle once it is destroyed.
    void RemapReferences(const CloneMap& map) override {
        label = map(label);
        badge = map(badge);
        shared = map(shared);
    }
};

TEST_F(SceneObjectTest, CopyOfTemplateIsDeepIndependentAndPointsAtItsOwnParts) {
    GameObject& outside = scene().CreateObject("Counter");
    GameObject& list = scene().CreateObject("List");
    GameObject& templ = scene().CreateObject("TileTemplate");
    templ.size = {300, 200};
    templ.AddComponent<Image>().colour = Colour::Hex(0x336699);
    Button& templButton = templ.AddComponent<Button>();
    int templateClicks = 0;
    templButton.onClick.Add([&] { ++templateClicks; });
    GameObject& labelObj = templ.AddChild("Title");
    Text& templLabel = labelObj.AddComponent<Text>();
    templLabel.text = "Animals";
    GameObject& badge = templ.AddChild("Tick");
    badge.SetActive(false);
    Tile& tile = templ.AddComponent<Tile>();
    tile.label = &templLabel;
    tile.badge = &badge;
    tile.shared = &outside;
    // Inactive while it is copied, so the copy starts inactive too and its Tile does not wake
    // until SetActive below, after its references are remapped.
    templ.SetActive(false);

    GameObject& copy = Instantiate(templ, &list);
    EXPECT_EQ(copy.parent(), &list);
    EXPECT_EQ(&list.GetChild(list.childCount() - 1), &copy) << "the copy is the last child";
    EXPECT_FALSE(copy.activeSelf()) << "the copy keeps the template's active flag";
    copy.SetActive(true);

    Tile* copied = copy.GetComponent<Tile>();
    ASSERT_NE(copied, nullptr);
    EXPECT_NE(copied, &tile);
    EXPECT_EQ(copied->label, copy.Find("Title")->GetComponent<Text>()) << "remapped into the copy";
    EXPECT_EQ(copied->badge, copy.Find("Tick"));
    EXPECT_EQ(copied->shared, &outside) << "references outside the template stay";
    EXPECT_EQ(copied->labelSeenAtAwake, "List/TileTemplate/Title") << "Awake saw the remapped copy";
    EXPECT_FALSE(copy.Find("Tick")->activeSelf());

    // Changing the copy leaves the template as it was, and the other way round.
    copied->label->text = "Food";
    copy.GetComponent<Image>()->colour = Colour::Hex(0xFF0000);
    copy.size = {10, 10};
    templLabel.text = "Cities";
    EXPECT_EQ(copy.Find("Title")->GetComponent<Text>()->text, "Food");
    EXPECT_EQ(templ.GetComponent<Image>()->colour, Colour::Hex(0x336699));
    EXPECT_EQ(templ.size, (Vec2{300, 200}));

    // The template's click handler is not carried over; the copy's Awake wired its own.
    copy.GetComponent<Button>()->Click();
    EXPECT_EQ(templateClicks, 0);
    EXPECT_EQ(copied->clicks, 1);
    EXPECT_EQ(tile.clicks, 0);

    Destroy(templ);
    loop().Step();
    EXPECT_EQ(copy.Find("Title")->GetComponent<Text>()->text, "Food")
        << "the copy outlives its template";
}

TEST_F(SceneObjectTest, CopyRefusesUncopyableComponentBeforeMakingAnything) {
    struct Unique : Behaviour {
        // A unique_ptr member deletes the copy constructor, so this behaviour cannot be cloned.
        std::unique_ptr<int> owned = std::make_unique<int>(1);
    };
    GameObject& templ = scene().CreateObject("T");
    // Put on the child, not the root: a copy that checked each object as it reached it would
    // already have made the root before failing.
    templ.AddChild("Child").AddComponent<Unique>();
    const std::size_t before = scene().objectCount();
    EXPECT_THROW(Instantiate(templ, nullptr), std::logic_error);
    EXPECT_EQ(scene().objectCount(), before);
}

TEST_F(SceneObjectTest, DestroyWaitsForCleanupAndEndsEverythingTheObjectsOwn) {
    GameObject& parent = scene().CreateObject("Parent");
    parent.AddComponent<Probe>(&journal);
    GameObject& child = parent.AddChild("Child");
    Probe& childProbe = child.AddComponent<Probe>(&journal);
    const std::uint64_t childId = child.id();
    int invoked = 0, routineSteps = 0, tweenSteps = 0;
    // One call is owned by the object and one by a component of its child, since either kind of
    // owner has to end with the tree.
    Invoke(&parent, "Later", 0.5, [&] { ++invoked; });
    Invoke(&childProbe, "Later", 0.5, [&] { ++invoked; });
    // The lambda is a temporary that is gone after this statement, while the coroutine lives on.
    // Captures would be in the dead lambda; parameters are kept in the coroutine frame, so the
    // counter comes in as one.
    StartRoutine(&childProbe, [](int& steps) -> Routine {
        for (;;) {
            ++steps;
            co_await NextFrame();
        }
    }(routineSteps));
    TweenValue(&child, 0, 1, 2).OnUpdate([&](double) { ++tweenSteps; });
    loop().Step();
    journal.clear();
    const int stepsBefore = routineSteps, tweensBefore = tweenSteps;

    // Destroyed from inside a frame: still there for the rest of it.
    Invoke(&scene(), "Kill", 0, [&] {
        Destroy(parent);
        // Asking twice must not end the object twice: the journal below holds one OnDestroy for
        // each object.
        Destroy(parent);
        EXPECT_EQ(scene().FindById(childId), &child);
    });
    loop().Step();
    // Both probes still get their Update in the destroying frame; the queue is applied after that,
    // parent before child.
    EXPECT_EQ(journal, (std::vector<std::string>{"Parent.Update", "Child.Update",
                                                 "Parent.OnDestroy", "Child.OnDestroy"}));
    EXPECT_EQ(scene().FindById(childId), nullptr);
    EXPECT_EQ(scene().Find("Parent"), nullptr);
    loop().RunFor(1);
    EXPECT_EQ(invoked, 0) << "delayed calls of the object and of its components ended";
    EXPECT_EQ(routineSteps, stepsBefore + 1)
        << "the routine ran in the destroying frame, then never";
    EXPECT_EQ(tweenSteps, tweensBefore + 1);
}

TEST_F(SceneObjectTest, DestroyedComponentLeavesItsObject) {
    GameObject& o = scene().CreateObject("O");
    Probe& probe = o.AddComponent<Probe>(&journal);
    o.AddComponent<Image>();
    Destroy(probe);
    EXPECT_EQ(o.GetComponent<Probe>(), &probe);
    // Applies the queue without a frame, so the journal shows just Awake and OnDestroy, with no
    // Start or Update between.
    scene().ApplyDestroyed();
    EXPECT_EQ(o.GetComponent<Probe>(), nullptr);
    EXPECT_NE(o.GetComponent<Image>(), nullptr);
    EXPECT_EQ(journal, (std::vector<std::string>{"O.Awake", "O.OnDestroy"}));
    journal.clear();
    loop().Step();
    EXPECT_TRUE(journal.empty()) << "no Update after removal";
}

}  // namespace

namespace {

// A behaviour whose OnDestroy builds something, the way a screen might leave a farewell behind.
class Builder : public Behaviour {
  public:
    enum class Makes {
        ChildWithBehaviour,
        OwnBehaviour,
        GrandchildOfChild,
        TopLevelObject,
        ChildDestroyedAtOnce
    };
    Builder(Makes makes, std::vector<std::string>* journal) : makes_(makes), journal_(journal) {}
    // Runs while the queue is being applied, so what it does here changes the tree and the
    // component list that are being walked. The cases using GetChild(0) need the object to have a
    // child, which the test adds first.
    void OnDestroy() override {
        journal_->push_back(gameObject().name() + ".OnDestroy");
        switch (makes_) {
            case Makes::ChildWithBehaviour:
                gameObject().AddChild("Late").AddComponent<Probe>(journal_);
                break;
            case Makes::OwnBehaviour:
                // Several, so the object's component list grows while it is being walked.
                for (int i = 0; i < 8; ++i) gameObject().AddComponent<Probe>(journal_);
                break;
            case Makes::GrandchildOfChild:
                gameObject().GetChild(0).AddChild("Late").AddComponent<Probe>(journal_);
                break;
            case Makes::TopLevelObject:
                gameObject().scene().CreateObject("Late").AddComponent<Probe>(journal_);
                break;
            case Makes::ChildDestroyedAtOnce:
                // Applying the queue from inside must not free the child under the outer pass.
                Destroy(gameObject().GetChild(0));
                gameObject().scene().ApplyDestroyed();
                break;
        }
    }

  private:
    Makes makes_;
    std::vector<std::string>* journal_;
};

// In each round one object dies and its Builder acts during that. What hangs under the dying
// object has to go with it unwoken, while an object at the top level belongs to the scene and
// lives on. The object count, the journal and two more frames each look for leftovers.
TEST_F(SceneObjectTest, OnDestroyThatBuildsUnderItsDyingObjectLeavesNothingBehind) {
    using Makes = Builder::Makes;
    struct Case {
        const char* what;
        Makes makes;
        bool survives;  // what was built outlives the destroyed object
    } cases[] = {
        {"a child with a behaviour", Makes::ChildWithBehaviour, false},
        {"behaviours on its own object", Makes::OwnBehaviour, false},
        {"a grandchild under a dying child", Makes::GrandchildOfChild, false},
        {"a top-level object", Makes::TopLevelObject, true},
        {"nothing, but destroys its child at once", Makes::ChildDestroyedAtOnce, false},
    };
    for (const Case& c : cases) {
        journal.clear();
        const std::size_t before = scene().objectCount();
        GameObject& dying = scene().CreateObject("Dying");
        dying.AddChild("Child");
        dying.AddComponent<Builder>(c.makes, &journal);
        loop().Step();
        Destroy(dying);
        loop().Step();
        ASSERT_GE(journal.size(), 1u) << c.what;
        EXPECT_EQ(journal.front(), "Dying.OnDestroy") << c.what;
        if (c.survives) {
            // Dying and its child are gone again, so the one extra object is Late.
            EXPECT_EQ(scene().objectCount(), before + 1) << c.what;
            EXPECT_NE(scene().Find("Late"), nullptr) << c.what;
        } else {
            EXPECT_EQ(journal, (std::vector<std::string>{"Dying.OnDestroy"}))
                << c.what << ": what is built under a dying object never wakes";
            EXPECT_EQ(scene().objectCount(), before) << c.what;
        }
        journal.clear();
        loop().RunFrames(2);
        if (c.survives) {
            // Late's Awake came before the clear above; the first frame then gives it Start and an
            // Update, the second just an Update.
            EXPECT_EQ(journal,
                      (std::vector<std::string>{"Late.Start", "Late.Update", "Late.Update"}))
                << c.what;
            Destroy(*scene().Find("Late"));
            loop().Step();
        } else {
            EXPECT_TRUE(journal.empty()) << c.what << ": nothing of it is updated";
        }
    }
    // Left for the scene's own teardown, which must hold just as well.
    GameObject& left = scene().CreateObject("Left");
    left.AddChild("Child");
    // Its OnDestroy calls Destroy and ApplyDestroyed while the scene itself is being taken down,
    // another way into the nested pass.
    left.AddComponent<Builder>(Makes::ChildDestroyedAtOnce, &journal);
}

}  // namespace
