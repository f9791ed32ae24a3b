// The custom collision outline: validation, the default octagon, the undoable set and its XML.
#include <gtest/gtest.h>

#include "EditTestSupport.h"
#include "TestSupport.h"
#include "content/SampleFixtures.h"
#include "core/BoundedXml.h"

#include <cmath>
#include <cstring>
#include <random>

namespace
{
using Outline = AsterismEngine::Outline;
using Corners = std::vector<std::array<float, 2>>;

// Takes the corners as they come, without validating or reordering them. The count is the full
// number of corners even if the array is smaller; the copy loop stops at the end of the array.
Outline makeOutline (const Corners& corners)
{
    Outline outline;
    outline.count = (int) corners.size();
    for (size_t i = 0; i < corners.size() && i < outline.points.size(); ++i)
        outline.points[i] = corners[i];
    return outline;
}

// A regular polygon of radius `radius`, counter-clockwise unless `clockwise`.
Corners regular (int n, float radius, bool clockwise = false)
{
    Corners corners;
    for (int i = 0; i < n; ++i)
    {
        // Corner 0 lies at (radius, 0). The product is a double before it is divided by n, so i /
        // n is never an integer division: for n = 4 and i = 1 the angle is pi / 2, or -pi / 2 when
        // clockwise.
        const double angle = (clockwise ? -1.0 : 1.0) * 2.0 * juce::MathConstants<double>::pi * i / n;
        corners.push_back ({ (float) (radius * std::cos (angle)), (float) (radius * std::sin (angle)) });
    }
    return corners;
}

// NaN compares false with every limit, so a check that just asks whether a corner is too far out
// would let it through. The validation table uses both constants to demand an explicit refusal.
const float notANumber = std::numeric_limits<float>::quiet_NaN();
const float inf = std::numeric_limits<float>::infinity();

// Text makes a failed comparison readable. std::to_string prints six decimals, so smaller
// differences do not show here; tests that need exact equality compare `points` directly. The
// count must not exceed the array, since the loop does not check it.
std::string pointsText (const Outline& outline)
{
    std::string text;
    for (int i = 0; i < outline.count; ++i)
        text += "(" + std::to_string (outline.points[(size_t) i][0]) + ", " + std::to_string (outline.points[(size_t) i][1]) + ") ";
    return text;
}

// Nine significant digits bring every float back exactly.
juce::String pointElement (const std::array<float, 2>& c)
{
    char text[96];
    // 0.8f is written as 0.800000012. The "a coordinate beyond float" case searches for exactly
    // that text, so another format would leave its document unchanged and valid.
    std::snprintf (text, sizeof (text), "<Point x=\"%.9g\" y=\"%.9g\"/>", (double) c[0], (double) c[1]);
    return text;
}

// Writes the corners unchecked and in the given order, so the parsing tests can also build
// documents with crossing edges, clockwise corners or 65 points. Cases add further children by
// replacing the closing tag.
juce::String outlineDocument (const Corners& corners)
{
    juce::String text ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<CollisionOutline>");
    for (const auto& c : corners)
        text << pointElement (c);
    return text + "</CollisionOutline>";
}
}

TEST (CollisionOutline, ValidationTable)
{
    // Rows come in pairs around a limit. The radius limit includes 1.25: (0.75, 1.0) passes
    // because 0.5625 + 1 = 1.25 squared, with no rounding in these floats. An edge of 0.005 is too
    // short and one of 0.008 is enough, also for the closing edge from the last corner to the
    // first. The areas are 0.38 * 0.1 / 2 = 0.019, refused, and 0.42 * 0.1 / 2 = 0.021, accepted.
    const struct
    {
        const char* name;
        Corners corners;
        bool valid;
    } cases[] = {
        { "counter-clockwise triangle", { { 0.0f, 0.5f }, { -0.5f, -0.5f }, { 0.5f, -0.5f } }, true },
        { "2 corners", { { 0.0f, 0.5f }, { 0.5f, -0.5f } }, false },
        { "64 corners", regular (64, 1.0f), true },
        { "corner at exactly 1.25", { { 1.25f, 0.0f }, { 0.0f, 1.0f }, { -1.0f, -0.5f } }, true },
        { "corner at exactly 1.25 off the axes", { { 0.75f, 1.0f }, { -1.0f, 0.0f }, { 0.0f, -1.0f } }, true },
        { "corner at 1.2501", { { 1.2501f, 0.0f }, { 0.0f, 1.0f }, { -1.0f, -0.5f } }, false },
        { "NaN corner", { { 0.0f, 0.5f }, { -0.5f, -0.5f }, { notANumber, -0.5f } }, false },
        { "infinite corner", { { 0.0f, 0.5f }, { -0.5f, -0.5f }, { 0.5f, inf } }, false },
        { "edges 0.005 apart", { { 0.0f, 0.0f }, { 0.5f, 0.0f }, { 0.505f, 0.0f }, { 0.3f, 0.5f } }, false },
        { "closing edge 0.005", { { 0.0f, 0.0f }, { 0.5f, 0.0f }, { 0.3f, 0.5f }, { 0.0f, 0.005f } }, false },
        { "closing edge exactly 0.008", { { 0.0f, 0.0f }, { 0.5f, 0.0f }, { 0.3f, 0.5f }, { 0.0f, 0.008f } }, true },
        // Edges 0-1 and 2-3 cross; the signed area (0.05) alone would pass.
        { "bow-tie", { { -0.5f, -0.5f }, { 0.5f, 0.5f }, { 0.5f, -0.2f }, { -0.5f, 0.3f } }, false },
        // Corner 3 lies exactly on edge 0-1; lifted by 0.1 the same outline passes.
        { "corner on a non-adjacent edge", { { -0.5f, 0.0f }, { 0.5f, 0.0f }, { 0.5f, 0.5f }, { 0.0f, 0.0f }, { -0.5f, 0.5f } }, false },
        { "corner near a non-adjacent edge", { { -0.5f, 0.0f }, { 0.5f, 0.0f }, { 0.5f, 0.5f }, { 0.0f, 0.1f }, { -0.5f, 0.5f } }, true },
        // Edges 0-1 and 2-3 lie on one line and overlap.
        { "collinear overlap", { { -0.5f, 0.0f }, { 0.5f, 0.0f }, { 0.5f, 0.5f }, { 0.2f, 0.0f }, { -0.2f, 0.0f }, { -0.5f, 0.5f } }, false },
        { "three corners on a line", { { -0.5f, 0.0f }, { 0.0f, 0.0f }, { 0.5f, 0.0f } }, false },
        { "area 0.019", { { 0.0f, 0.0f }, { 0.38f, 0.0f }, { 0.0f, 0.1f } }, false },
        { "area 0.021", { { 0.0f, 0.0f }, { 0.42f, 0.0f }, { 0.0f, 0.1f } }, true },
    };

    for (const auto& c : cases)
    {
        // Not const, because validate may reverse the corners of an outline it accepts.
        auto outline = makeOutline (c.corners);
        const auto before = outline;
        EXPECT_EQ (outline.validate(), c.valid) << c.name;
        if (! c.valid)
        {
            // Compares bytes and not floats: in the NaN row a float comparison would fail even on
            // an untouched outline, as NaN is not equal to itself.
            EXPECT_EQ (std::memcmp (&outline, &before, sizeof (Outline)), 0) << c.name << ": a refused outline is left as it was";
        }
    }

    Outline tooMany;
    // One more than the 64 corners accepted above. The count is set by hand, so validate has to
    // check it before it uses it to index the points.
    tooMany.count = 65;
    EXPECT_FALSE (tooMany.validate());
}

TEST (CollisionOutline, ClockwiseCornersAreReversed)
{
    // Clockwise with y pointing up: the shoelace sum is -0.25 - 0.5 - 0.25 = -1, a signed area of
    // -0.5.
    auto triangle = makeOutline ({ { 0.0f, 0.5f }, { 0.5f, -0.5f }, { -0.5f, -0.5f } });
    ASSERT_TRUE (triangle.validate());
    // The whole list is reversed, so the first corner moves to the end and the outline now starts
    // at what was the last one.
    EXPECT_EQ (pointsText (triangle), pointsText (makeOutline ({ { -0.5f, -0.5f }, { 0.5f, -0.5f }, { 0.0f, 0.5f } })));

    auto clockwise = makeOutline (regular (64, 1.0f, true));
    const auto original = clockwise;
    ASSERT_TRUE (clockwise.validate());
    // Corner 0 ends up at index 63. Exact equality holds because the corners are moved, not
    // computed again.
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ (clockwise.points[(size_t) i], original.points[(size_t) (63 - i)]);

    // Already counter-clockwise: left alone.
    auto again = clockwise;
    ASSERT_TRUE (again.validate());
    // If a second validate turned the order round again, an outline would change each time it was
    // stored or parsed.
    EXPECT_EQ (again.points, clockwise.points);
}

TEST (CollisionOutline, DefaultOctagonFollowsTheVertexParameters)
{
    OrvelProcessor processor;
    auto octagon = processor.collisionOutline();
    ASSERT_EQ (octagon.count, 8);
    for (int k = 0; k < 8; ++k)
    {
        // Corner k sits at k times 45 degrees with radius 1 by default, so corner 2 points
        // straight up.
        const double angle = k * juce::MathConstants<double>::pi / 4.0;
        EXPECT_NEAR (octagon.points[(size_t) k][0], std::cos (angle), 1.0e-6) << k;
        EXPECT_NEAR (octagon.points[(size_t) k][1], std::sin (angle), 1.0e-6) << k;
    }
    // Exact, unlike the loop above: cos 0 and sin 0 have no rounding error, so this corner must
    // come out as precisely (1, 0).
    EXPECT_EQ (octagon.points[0][0], 1.0f);
    EXPECT_EQ (octagon.points[0][1], 0.0f);

    // Parameter ids count from one and points from zero: vertex3 and vertexAngle3 shape points[2],
    // and vertex8 is the radius of points[7].
    testing_support::setPlain (processor, "vertex3", 0.5f);
    testing_support::setPlain (processor, "vertexAngle3", 0.2f);
    testing_support::setPlain (processor, "vertex8", 1.15f);
    octagon = processor.collisionOutline();
    // Read back from the processor instead of using 0.5 and 0.2, since the way through the
    // normalised range may change the last digits. The expected corner is then built from the
    // values actually in effect.
    const float radius3 = processor.parameterTable.value ("vertex3");
    // The angle parameter is an offset in radians from the corner's regular direction: pi / 2 +
    // 0.2 is about 1.771, which with radius 0.5 puts the corner near (-0.099, 0.490).
    const float angle3 = juce::MathConstants<float>::pi / 2.0f + processor.parameterTable.value ("vertexAngle3");
    EXPECT_NEAR (radius3, 0.5f, 1.0e-6f);
    EXPECT_NEAR (angle3 - juce::MathConstants<float>::pi / 2.0f, 0.2f, 1.0e-6f);
    EXPECT_FLOAT_EQ (octagon.points[2][0], radius3 * std::cos (angle3));
    EXPECT_FLOAT_EQ (octagon.points[2][1], radius3 * std::sin (angle3));
    EXPECT_NEAR (octagon.points[7][0], 1.15 * std::cos (7.0 * juce::MathConstants<double>::pi / 4.0), 1.0e-6);
    // Slots past the eighth corner must be zero, so that whole point arrays can be compared with
    // ==.
    for (size_t k = 8; k < octagon.points.size(); ++k)
        EXPECT_EQ (octagon.points[k], (std::array<float, 2> {})) << k;
}

TEST (CollisionOutline, SetIsOneUndoStepAndRefusalsChangeNothing)
{
    ASSERT_TRUE (juce::MessageManager::existsAndIsCurrentThread()) << "edits off the message thread are ignored";
    OrvelProcessor processor;

    // Junk beyond the count must not survive: equal outlines must compare equal in snapshots.
    auto clockwise = makeOutline ({ { 0.0f, 0.5f }, { 0.5f, -0.5f }, { -0.5f, -0.5f } });
    clockwise.points[10] = { 0.7f, -0.3f };
    EXPECT_TRUE (processor.setCollisionOutline (clockwise));
    ASSERT_EQ (processor.undoStack.size(), 1u);
    EXPECT_EQ (processor.undoStack.back().label, juce::String ("Edit shape"));

    auto stored = processor.collisionOutline();
    EXPECT_EQ (stored.count, 3);
    // What is stored is the validated form, counter-clockwise, not the order that was passed in.
    EXPECT_EQ (pointsText (stored), pointsText (makeOutline ({ { -0.5f, -0.5f }, { 0.5f, -0.5f }, { 0.0f, 0.5f } })));
    for (size_t k = 3; k < stored.points.size(); ++k)
        EXPECT_EQ (stored.points[k], (std::array<float, 2> {})) << k;

    auto same = clockwise;
    // The corners are the same and the junk sits in another unused slot. The setter must therefore
    // reorder and clear before it compares with the stored outline. It still returns true, which
    // means accepted and not changed.
    same.points[20] = { -0.1f, 0.2f };
    EXPECT_TRUE (processor.setCollisionOutline (same));
    EXPECT_EQ (processor.undoStack.size(), 1u) << "the same outline again records no step";

    auto bowTie = makeOutline ({ { -0.5f, -0.5f }, { 0.5f, 0.5f }, { 0.5f, -0.2f }, { -0.5f, 0.3f } });
    EXPECT_FALSE (processor.setCollisionOutline (bowTie));
    EXPECT_EQ (processor.undoStack.size(), 1u);
    EXPECT_EQ (pointsText (processor.collisionOutline()), pointsText (stored));
    // A refusal must not leave an edit open, or later edits would count as nested in one that
    // never ends.
    EXPECT_EQ (processor.editDepth, 0);

    processor.undo();
    // A count of 0 stands for "no custom outline"; collisionOutline() then builds the octagon from
    // the vertex parameters, while customOutline stays empty.
    EXPECT_EQ (processor.customOutline.count, 0);
    EXPECT_EQ (processor.collisionOutline().count, 8) << "without a custom outline the octagon is in effect";
    processor.redo();
    EXPECT_EQ (processor.customOutline.points, stored.points);
    EXPECT_EQ (processor.customOutline.count, 3);
}

TEST (CollisionOutline, XmlRoundTripIsExact)
{
    // Awkward floats: tiny, many digits, negative, exactly 1.25.
    auto outline = makeOutline ({ { 1.25f, 0.0f }, { 0.1f, 0.123456789f }, { -0.000001234f, 1.0f },
                                  { -1.1f, 0.3333333f }, { -0.7654321f, -0.9f }, { 0.6f, -1.0e-7f } });
    // Validated before writing, so the corners are already counter-clockwise. Otherwise the parser
    // would reverse them and the comparison of the points would fail.
    ASSERT_TRUE (outline.validate());

    const auto element = OrvelProcessor::outlineXml (outline);
    ASSERT_NE (element, nullptr);
    EXPECT_EQ (element->getTagName(), juce::String ("CollisionOutline"));
    EXPECT_EQ (element->getNumAttributes(), 0);
    ASSERT_EQ (element->getNumChildElements(), 6);
    for (const auto* point : element->getChildIterator())
    {
        EXPECT_EQ (point->getTagName(), juce::String ("Point"));
        EXPECT_EQ (point->getNumAttributes(), 2);
        EXPECT_EQ (point->getNumChildElements(), 0);
    }
    EXPECT_EQ (element->getChildElement (0)->getStringAttribute ("x"), juce::String ("1.25"));

    // Goes through text and not straight from element to element, so that the written digits are
    // tested too.
    const auto text = element->toString();
    const auto parsed = OrvelProcessor::parseOutline (BoundedXml::parse (text).get());
    EXPECT_EQ (parsed.count, 6);
    // Compared with == and no tolerance: each float must come back with the same value, and the
    // slots after the sixth corner must match as well.
    EXPECT_EQ (parsed.points, outline.points);

    // The empty outline writes an element without points, which parses to the empty outline.
    EXPECT_EQ (OrvelProcessor::outlineXml (Outline {})->getNumChildElements(), 0);
    EXPECT_EQ (OrvelProcessor::parseOutline (OrvelProcessor::outlineXml (Outline {}).get()).count, 0);
}

TEST (CollisionOutline, ParsingRefusesAnythingWrong)
{
    const auto square = regular (4, 0.8f);
    const auto good = outlineDocument (square);
    // The unchanged document has to parse first; otherwise the refusals below could pass for a
    // reason that has nothing to do with their change.
    ASSERT_EQ (OrvelProcessor::parseOutline (BoundedXml::parse (good).get()).count, 4);

    // A clockwise document parses to the counter-clockwise order.
    const auto parsedClockwise = OrvelProcessor::parseOutline (BoundedXml::parse (outlineDocument (regular (4, 0.8f, true))).get());
    EXPECT_EQ (parsedClockwise.count, 4);
    // The last corner of the clockwise square, at about (0, 0.8), comes first after the reversal.
    EXPECT_EQ (parsedClockwise.points[0], (regular (4, 0.8f, true)[3]));

    // The bad child comes first and 64 good points follow. A parser that skipped unknown children
    // would return a full outline here.
    juce::String sixtyFourGoodAndOneBad ("<CollisionOutline><Bad/>");
    for (const auto& c : regular (64, 1.0f))
        sixtyFourGoodAndOneBad << pointElement (c);
    sixtyFourGoodAndOneBad << "</CollisionOutline>";
    // Here the 64 points already fill the outline, so a parser that stopped reading once it was
    // full would miss the incomplete point behind them.
    juce::String badLast (outlineDocument (regular (64, 1.0f)).replace ("</CollisionOutline>", "<Point x=\"0\"/></CollisionOutline>"));

    // String::replace changes each occurrence, so the two root cases rename the opening and the
    // closing tag together and remain well-formed XML. The document type case cuts off the XML
    // declaration and puts the DOCTYPE in its place.
    const struct
    {
        const char* name;
        juce::String text;
    } refused[] = {
        { "another root", good.replace ("CollisionOutline", "Outline") },
        { "root tag in another case", good.replace ("CollisionOutline", "collisionOutline") },
        { "a child that is not a point", good.replace ("</CollisionOutline>", "<Corner x=\"0\" y=\"0\"/></CollisionOutline>") },
        { "a point without y", good.replace ("</CollisionOutline>", "<Point x=\"0\"/></CollisionOutline>") },
        { "text inside the outline", good.replace ("</CollisionOutline>", "hello</CollisionOutline>") },
        { "65 points", outlineDocument (regular (65, 1.0f)) },
        { "a bad child before 64 good points", sixtyFourGoodAndOneBad },
        { "a bad child after 64 good points", badLast },
        { "no points", "<CollisionOutline/>" },
        { "crossing edges", outlineDocument ({ { -0.5f, -0.5f }, { 0.5f, 0.5f }, { 0.5f, -0.2f }, { -0.5f, 0.3f } }) },
        { "a coordinate beyond float", outlineDocument (square).replace ("<Point x=\"0.800000012\"", "<Point x=\"1e300\"") },
        { "document type", "<!DOCTYPE CollisionOutline [<!ENTITY x \"0.8\">]>" + good.fromFirstOccurrenceOf ("?>", false, false) },
        { "not XML", "CollisionOutline" },
    };
    // A count of 0 is the single sign of refusal, whether BoundedXml::parse returned null or
    // parseOutline turned the element down.
    for (const auto& r : refused)
        EXPECT_EQ (OrvelProcessor::parseOutline (BoundedXml::parse (r.text).get()).count, 0) << r.name;

    EXPECT_EQ (OrvelProcessor::parseOutline (nullptr).count, 0);
    // The largest permitted outline still parses, so the cases around 64 points above fail because
    // of their extra child and not because of the number 64.
    ASSERT_EQ (OrvelProcessor::parseOutline (BoundedXml::parse (outlineDocument (regular (64, 1.0f))).get()).count, 64);
}

TEST (BoundedXmlReading, RefusesDocumentTypesDeepNestingAndOversizedInput)
{
    // The ">" in the attribute and the tags in the comment, the CDATA section and the instruction
    // are not markup, so they must not upset the checks made before parsing.
    EXPECT_NE (BoundedXml::parse ("<a b=\"x>y\"><!-- <c> --><![CDATA[<d>]]><?pi <e>?><f/></a>"), nullptr);
    // The keyword is refused in lower case too, and the next line shows that an entity declaration
    // is refused without a document type around it.
    EXPECT_EQ (BoundedXml::parse ("<!doctype a [<!ENTITY e \"&#60;\">]><a>&e;</a>"), nullptr);
    EXPECT_EQ (BoundedXml::parse ("<a><!ENTITY e \"x\"></a>"), nullptr);
    EXPECT_EQ (BoundedXml::parse ("<!DOCTYPE a SYSTEM \"file:///etc/hostname\"><a/>"), nullptr);

    const auto nested = [] (int depth) { return juce::String::repeatedString ("<a>", depth) + juce::String::repeatedString ("</a>", depth); };
    // The limit itself is allowed; one level more is not.
    EXPECT_NE (BoundedXml::parse (nested (BoundedXml::maxDepth)), nullptr);
    EXPECT_EQ (BoundedXml::parse (nested (BoundedXml::maxDepth + 1)), nullptr);
    EXPECT_EQ (BoundedXml::parse (nested (200000)), nullptr) << "the framework's parser would run out of stack";
    EXPECT_EQ (BoundedXml::parse ("<a b=\"unterminated></a>"), nullptr);

    const std::string bytes = "<CollisionOutline/>";
    EXPECT_NE (BoundedXml::parse (bytes.data(), bytes.size(), bytes.size()), nullptr);
    // The last argument is the largest accepted size in bytes: 19 bytes pass with a limit of 19
    // and fail with 18.
    EXPECT_EQ (BoundedXml::parse (bytes.data(), bytes.size(), bytes.size() - 1), nullptr);

    sample_fixtures::TemporaryFolder temporary;
    const auto file = temporary["shape.orvelshape"];
    const auto document = outlineDocument (regular (5, 0.9f));
    // Spaces after the root element are legal XML, so they bring the file to exactly 65536 bytes
    // without changing the outline. One more space below takes it over the limit.
    const auto padded = document + juce::String::repeatedString (" ", 65536 - (int) document.getNumBytesAsUTF8());
    const auto write = [&file] (const juce::String& text) { return file.replaceWithData (text.toRawUTF8(), text.getNumBytesAsUTF8()); };
    ASSERT_TRUE (write (padded));
    EXPECT_EQ (OrvelProcessor::parseOutline (BoundedXml::readFile (file, 65536).get()).count, 5);
    ASSERT_TRUE (write (padded + " "));
    EXPECT_EQ (BoundedXml::readFile (file, 65536), nullptr);
    EXPECT_EQ (BoundedXml::readFile (temporary["missing.orvelshape"], 65536), nullptr);
}

// The framework's parser, after a processing instruction inside an element, steps back in front
// of it whenever text follows, and so loops forever. Instructions carry nothing here.
TEST (BoundedXmlReading, ProcessingInstructionsAreLeftOut)
{
    struct Case { const char* text; const char* content; };
    const Case cases[] = {
        { "<a><?p?>x</a>", "x" },
        { "<a>x<?p <b/> ?>y<?q?> <c/></a>", "xy " },
        { "<?xml version=\"1.0\"?><?style x?><a><!-- <?p?> --><![CDATA[c<?p?>]]><?p?>z</a>", "cz" },
    };
    for (const auto& c : cases)
    {
        const auto root = BoundedXml::parse (juce::String (c.text));
        ASSERT_NE (root, nullptr) << c.text;
        // The second case keeps the blank after <?q?>, and the <b/> inside its instruction creates
        // no element. In the third, the instruction inside the CDATA section is left out as well,
        // which gives "cz".
        EXPECT_EQ (root->getAllSubText(), juce::String (c.content)) << c.text;
    }
    EXPECT_EQ (BoundedXml::parse ("<a><b c\x04<?p?>x</b></a>"), nullptr) << "one where a malformed tag ends";
    EXPECT_EQ (BoundedXml::parse ("<a><?p</a>"), nullptr) << "never closed";
    // Taking <?p?> out of <<?p?>?q?> would leave <?q?>, a new instruction, so the document is
    // refused instead of being passed on.
    EXPECT_EQ (BoundedXml::parse ("<a><<?p?>?q?>x</a>"), nullptr) << "leaving one out makes another";
}

TEST (BoundedXmlReading, TruncatedAndRandomBytesNeverCrash)
{
    const auto document = OrvelProcessor::outlineXml (makeOutline (regular (12, 1.0f)))->toString().toStdString();
    for (size_t length = 0; length < document.size(); ++length)
    {
        const auto outline = OrvelProcessor::parseOutline (BoundedXml::parse (document.data(), length, 65536).get());
        // A cut document gives nothing or the full outline, never part of it. Twelve corners are
        // possible when just the white space after the closing tag is missing.
        EXPECT_TRUE (outline.count == 0 || outline.count == 12) << length;
    }

    // The fixed seed gives the same bytes on each run, so a failing trial can be repeated.
    std::mt19937 random (1739);
    std::string bytes;
    for (int trial = 0; trial < 3000; ++trial)
    {
        bytes = document;
        // Random bytes, or the document with a few bytes overwritten.
        const bool mutate = trial % 2 == 0;
        if (! mutate)
            bytes.resize (random() % 400);
        // Even trials overwrite 1 to 4 bytes at random places in the document, which keeps most of
        // it intact and reaches deep into the parser. Odd trials replace each of 0 to 399 bytes.
        const int changes = mutate ? 1 + (int) (random() % 4) : (int) bytes.size();
        for (int c = 0; c < changes && ! bytes.empty(); ++c)
            bytes[(size_t) (mutate ? random() % bytes.size() : (size_t) c)] = (char) (random() % 256);
        auto outline = OrvelProcessor::parseOutline (BoundedXml::parse (bytes.data(), bytes.size(), 65536).get());
        if (outline.count != 0)
        {
            // validate may reorder what it is given, so it works on a copy, and the parsed outline
            // remains for the comparison of the order.
            auto copy = outline;
            EXPECT_TRUE (copy.validate()) << "only valid outlines come out";
            EXPECT_EQ (copy.points, outline.points) << "and already counter-clockwise";
        }
    }
}
