// Shape presets: the chooser's completion step with a chosen file: saving, loading, every reader
// refusal, the forced extension and failed saves.
#include "AlertAnswers.h"
#include "core/EditTestSupport.h"
#include "core/OrvelProcessor.h"
#include "surface/AsterismCanvas.h"
#include "surface/OutlineFixtures.h"
#include "surface/PointerWindow.h"

#include <sys/stat.h>

namespace
{
using namespace outline_fixtures;

Points pointsOf (const Outline& outline) { return Points (outline.points.begin(), outline.points.begin() + outline.count); }

const Points box { { -0.5f, -0.5f }, { 0.5f, -0.5f }, { 0.5f, 0.5f }, { -0.5f, 0.5f } };
// Coordinates that need all nine digits of a float.
const Points kite { { -0.612345678f, -0.1f }, { 0.0123456789f, -0.8765432f }, { 0.7777777f, 0.05f }, { 0.1f, 0.9333333f },
                    { -0.45678912f, 0.3f } };

juce::String pointsDocument (const Points& points, const juce::String& prolog = {})
{
    juce::String text ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + prolog + "<CollisionOutline>");
    for (auto& p : points)
    {
        char element[96];
        std::snprintf (element, sizeof (element), "<Point x=\"%.9g\" y=\"%.9g\"/>", (double) p[0], (double) p[1]);
        text << element;
    }
    return text + "</CollisionOutline>\n";
}

// A valid document grown to exactly `bytes` with a comment before the root.
juce::String documentOfSize (int bytes)
{
    const auto body = pointsDocument (kite);
    const auto head = juce::String ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
    const int fill = bytes - body.getNumBytesAsUTF8() - 8;  // "<!--" and "-->\n"
    return head + "<!--" + juce::String::repeatedString ("x", fill) + "-->\n" + body.substring (head.length());
}

juce::String alertText (int button = 0) { return alert_answers::answerAlert (button); }

// Tests run in parallel processes: a name merely free at the moment could be taken by two.
juce::File uniqueFolder()
{
    return juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("orvel-shapes-" + juce::Uuid().toDashedString());
}

struct ShapeFixture
{
    OrvelProcessor processor;
    AsterismCanvas canvas { processor };
    juce::File folder = uniqueFolder();
    // Alerts are windows: they take their turn on the display like every test window.
    app_testing::ScopedWindowTurn turn;

    ShapeFixture()
    {
        folder.createDirectory();
        canvas.setSize (400, 400);
        testing_support::setPlain (processor, "shape", 5.0f);
        use (box);
    }

    ~ShapeFixture()
    {
        juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
        testing_support::pumpMessages (20);
        folder.deleteRecursively();
    }

    void use (const Points& points)
    {
        EXPECT_TRUE (processor.setCollisionOutline (outlineOf (points)));
        processor.undoStack.clear();
    }

    juce::StringArray names()
    {
        juce::StringArray list;
        // Hidden files included: a temporary file left behind would show here.
        for (auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories, true, "*", juce::File::FollowSymlinks::no))
            list.add (f.getRelativePathFrom (folder));
        list.sort (false);
        return list;
    }
};
}

// A save writes an XML document of the current outline, and loading it back gives the same
// floats as one undo step; no temporary file is left beside it.
TEST (AsterismShapeFile, SaveAndLoadRoundTripExactly)
{
    REQUIRE_DISPLAY();
    ShapeFixture f;
    f.use (kite);
    const auto file = f.folder.getChildFile ("Moon.orvelshape");
    f.canvas.shapeFileChosen (true, file);
    EXPECT_EQ (alertText(), "");
    EXPECT_EQ (f.names(), juce::StringArray ("Moon.orvelshape"));
    EXPECT_TRUE (file.loadFileAsString().startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
    const auto saved = pointsOf (f.processor.collisionOutline());

    f.use (box);
    f.canvas.shapeFileChosen (false, file);
    EXPECT_EQ (alertText(), "");
    EXPECT_EQ (pointsOf (f.processor.collisionOutline()), saved);
    ASSERT_EQ (f.processor.undoStack.size(), 1u);
    EXPECT_EQ (f.processor.undoStack.back().label, "Edit shape");
    EXPECT_EQ (testing_support::plainValue (f.processor, "shape"), 5.0f) << "loading leaves the shape choice alone";
}

// A built-in polygon on screen still saves the DRAWN outline: without a custom one, the octagon
// of the vertex parameters. A name typed with another extension is saved as ".orvelshape".
TEST (AsterismShapeFile, SavesTheDrawnOutlineUnderTheShapeExtension)
{
    REQUIRE_DISPLAY();
    OrvelProcessor processor;
    AsterismCanvas canvas (processor);
    testing_support::setPlain (processor, "shape", 3.0f);
    const auto folder = uniqueFolder();
    folder.createDirectory();
    app_testing::ScopedWindowTurn turn;

    canvas.shapeFileChosen (true, folder.getChildFile ("Dusk.txt"));
    EXPECT_EQ (alertText(), "");
    EXPECT_FALSE (folder.getChildFile ("Dusk.txt").exists());
    const auto element = juce::parseXML (folder.getChildFile ("Dusk.orvelshape"));
    ASSERT_NE (element, nullptr);
    EXPECT_EQ (element->getTagName(), "CollisionOutline");
    EXPECT_EQ (element->getNumChildElements(), 8);
    EXPECT_EQ (element->getChildElement (2)->getDoubleAttribute ("y"), 1.0);
    folder.deleteRecursively();
}

// Every file the reader refuses says "Invalid shape preset." and changes nothing; the limits
// themselves still load.
TEST (AsterismShapeFile, LoadAcceptsTheLimitsAndRefusesEverythingElse)
{
    REQUIRE_DISPLAY();
    auto clockwise = regular (5, 0.9f);
    std::reverse (clockwise.begin() + 1, clockwise.end());
    struct Row { const char* name; juce::String text; Points expected; };
    const Row rows[] {
        { "exactly 65536 bytes", documentOfSize (65536), kite },
        { "64 points", pointsDocument (regular (64, 1.0f)), regular (64, 1.0f) },
        { "clockwise points, turned round", pointsDocument (clockwise), Points (clockwise.rbegin(), clockwise.rend()) },
        { "65537 bytes", documentOfSize (65537), {} },
        { "65 points", pointsDocument (regular (65, 1.0f)), {} },
        { "a document type", pointsDocument (box, "<!DOCTYPE CollisionOutline [<!ENTITY e \"1\">]>\n"), {} },
        { "not XML", "CollisionOutline 0 0 1 0 1 1", {} },
        { "empty", "", {} },
        { "another root", pointsDocument (box).replace ("CollisionOutline", "Outline"), {} },
        { "a point without y", pointsDocument (box).replace ("y=\"0.5\"", ""), {} },
        { "another child", pointsDocument (box).replace ("</CollisionOutline>", "<Name/></CollisionOutline>"), {} },
        { "two points", pointsDocument ({ { 0.0f, 0.0f }, { 0.5f, 0.0f } }), {} },
        { "a point past 1.25", pointsDocument ({ { -0.5f, -0.5f }, { 1.3f, -0.5f }, { 0.5f, 0.5f } }), {} },
        { "crossed walls", pointsDocument ({ { -0.5f, -0.5f }, { 0.5f, 0.5f }, { 0.5f, -0.5f }, { -0.5f, 0.5f } }), {} },
    };
    for (auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        ShapeFixture f;
        const auto file = f.folder.getChildFile ("shape.orvelshape");
        ASSERT_TRUE (file.replaceWithText (row.text, false, false, nullptr));
        f.canvas.shapeFileChosen (false, file);

        const bool loads = ! row.expected.empty();
        EXPECT_EQ (alertText(), loads ? "" : "Collision shape. Invalid shape preset.");
        EXPECT_EQ (pointsOf (f.processor.collisionOutline()), loads ? row.expected : box);
        EXPECT_EQ (f.processor.undoStack.size(), loads && row.expected != box ? 1u : 0u);
    }
}

// A named pipe is not read (the read would never end), nor is a folder.
TEST (AsterismShapeFile, LoadRefusesWhatIsNotARegularFile)
{
    REQUIRE_DISPLAY();
    ShapeFixture f;
    const auto pipe = f.folder.getChildFile ("pipe.orvelshape");
    ASSERT_EQ (::mkfifo (pipe.getFullPathName().toRawUTF8(), 0600), 0);
    f.canvas.shapeFileChosen (false, pipe);
    EXPECT_EQ (alertText(), "Collision shape. Invalid shape preset.");
    f.canvas.shapeFileChosen (false, f.folder);
    EXPECT_EQ (alertText(), "Collision shape. Invalid shape preset.");
    EXPECT_EQ (pointsOf (f.processor.collisionOutline()), box);
}

// The chooser warned about "x.txt" only: an existing "x.orvelshape" is asked about and stays
// unless the user agrees. A chosen "x.orvelshape" was warned about by the chooser itself.
TEST (AsterismShapeFile, ForcedExtensionNeverReplacesAFileUnasked)
{
    REQUIRE_DISPLAY();
    ShapeFixture f;
    const auto target = f.folder.getChildFile ("x.orvelshape");
    ASSERT_TRUE (target.replaceWithText ("old"));

    f.canvas.shapeFileChosen (true, f.folder.getChildFile ("x.txt"));
    EXPECT_EQ (alertText (0), "Collision shape. \"x.orvelshape\" already exists. Replace it?");
    EXPECT_EQ (target.loadFileAsString(), "old");
    EXPECT_EQ (f.names(), juce::StringArray ("x.orvelshape"));

    f.canvas.shapeFileChosen (true, f.folder.getChildFile ("x.txt"));
    EXPECT_EQ (alertText (1), "Collision shape. \"x.orvelshape\" already exists. Replace it?");
    EXPECT_EQ (OrvelProcessor::parseOutline (juce::parseXML (target).get()).count, 4);
    EXPECT_EQ (f.names(), juce::StringArray ("x.orvelshape"));

    ASSERT_TRUE (target.replaceWithText ("old"));
    f.canvas.shapeFileChosen (true, target);
    EXPECT_EQ (alertText(), "");
    EXPECT_EQ (OrvelProcessor::parseOutline (juce::parseXML (target).get()).count, 4);
}

// Cancelled choosers change nothing and say nothing.
TEST (AsterismShapeFile, CancelChangesNothing)
{
    REQUIRE_DISPLAY();
    ShapeFixture f;
    for (bool save : { true, false })
    {
        f.canvas.shapeFileChosen (save, juce::File());
        EXPECT_EQ (alertText(), "");
    }
    EXPECT_TRUE (f.names().isEmpty());
    EXPECT_EQ (pointsOf (f.processor.collisionOutline()), box);
    EXPECT_TRUE (f.processor.undoStack.empty());
}

// A save that cannot be written says so and leaves no file, hidden or not; a name without a
// visible file name of its own is refused.
TEST (AsterismShapeFile, FailedSaveLeavesNothingBehind)
{
    REQUIRE_DISPLAY();
    struct Row { const char* name; juce::String path; };
    const Row rows[] {
        { "a missing folder", "missing/a.orvelshape" },
        { "a folder of that name", "taken.orvelshape" },
        { "no name before the extension", ".orvelshape" },
        { "a hidden name", ".moon.txt" },
    };
    for (auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        ShapeFixture f;
        f.folder.getChildFile ("taken.orvelshape").createDirectory();
        const auto before = f.names();

        f.canvas.shapeFileChosen (true, juce::File (f.folder.getFullPathName() + "/" + row.path));
        EXPECT_EQ (alertText(), "Collision shape. Could not save the shape preset.");
        EXPECT_EQ (f.names(), before);
    }
}
