// The state and project format: round trips, every limit of the reader, the repairs, the files.
#include <gtest/gtest.h>

#include "EditTestSupport.h"
#include "TestSupport.h"
#include "content/SampleFixtures.h"
#include "fuzz/StateFuzzing.h"

#include <cmath>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

namespace
{
using sample_fixtures::TemporaryFolder;
using testing_support::setPlain;

// Takes the state through the call a host makes to save. Two of these blocks compared byte for
// byte show whether two processors carry the same sound.
juce::MemoryBlock stateOf (OrvelProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

// Cuts the XML out of a state block: a four-byte tag, the document's length at byte 4, the
// document itself from byte 8. Nothing is checked here, so the block must hold a complete state;
// an empty one would be read out of bounds.
std::string documentOf (const juce::MemoryBlock& state)
{
    const auto* bytes = static_cast<const char*> (state.getData());
    int32_t n;
    // Copied rather than read through a cast pointer, since nothing promises that byte 4 of the
    // block is aligned for an int32_t.
    std::memcpy (&n, bytes + 4, 4);
    return std::string (bytes + 8, (size_t) n);
}

std::string documentOf (OrvelProcessor& processor) { return documentOf (stateOf (processor)); }

// A state block put together field by field, so that each field can be wrong on its own.
struct Block
{
    std::string xml;
    int64_t n = -1;        // the length written; -1 writes the document's own length
    double rate = 48000.0;
    int64_t m = 0;
    int64_t frames = -1;   // frames actually written per channel; -1 writes m
    int trailing = 0;      // extra bytes after the right channel
    // The left channel is filled with this and the right with its negative, so swapped or
    // overlapping channels show up in a single sample.
    float value = 0.25f;

    // Writes the fields in the order of the format: tag, n, document, rate, m, then the whole left
    // channel followed by the whole right one. A consistent block is therefore 20 + n + 8 x m
    // bytes long; with a document of 1000 bytes and m = 4 that is 1052.
    juce::MemoryBlock bytes() const
    {
        juce::MemoryOutputStream out;
        out.writeInt (0x4F475033);
        // A negative n means "use the real length", so a negative length itself cannot be written
        // with this struct.
        out.writeInt ((int) (n >= 0 ? n : (int64_t) xml.size()));
        out.write (xml.data(), xml.size());
        out.writeDouble (rate);
        out.writeInt ((int) m);
        // Lets the header promise one number of frames while the data holds another, as the
        // truncated case needs.
        const int64_t written = frames >= 0 ? frames : m;
        for (int channel = 0; channel < 2; ++channel)
            for (int64_t i = 0; i < written; ++i)
                out.writeFloat (channel == 0 ? value : -value);
        for (int i = 0; i < trailing; ++i)
            out.writeByte (7);
        return out.getMemoryBlock();
    }
};

bool restore (OrvelProcessor& processor, const juce::MemoryBlock& block)
{
    return processor.restoreState (block.getData(), (int) block.getSize());
}

// Something of everything, so a restore that changes anything shows.
void giveItASound (OrvelProcessor& processor) { StateFuzzing::giveItASound (processor); }

// Checks that a refusal has no side effects. The bytes written before and after must match, and
// the replay counter must stand still, because an accepted block raises it by one and that would
// not show in the bytes compared here. The processor should hold a sound of its own, or a partial
// reset to the defaults could go unnoticed.
void expectRefusedUnchanged (OrvelProcessor& processor, const juce::MemoryBlock& block, const juce::String& what)
{
    const auto before = stateOf (processor);
    const auto counter = processor.replayCounter.load();
    EXPECT_FALSE (restore (processor, block)) << what;
    EXPECT_TRUE (stateOf (processor) == before) << what;
    EXPECT_EQ (processor.replayCounter.load(), counter) << what;
}

// Position of a control in sceneControls, which is also its index in sceneA and sceneB. The
// callers index with the result directly, so an id that is no scene control, which gives -1, must
// not be passed in.
int sceneSlot (const char* id)
{
    for (int i = 0; i < OrvelProcessor::numSceneControls; ++i)
        if (juce::String (OrvelProcessor::sceneControls[i]) == id)
            return i;
    return -1;
}

// The document with `edit` applied to its parsed form.
std::string edited (const std::string& xml, const std::function<void (juce::XmlElement&)>& edit)
{
    // The text has to be well formed, because the parsed root is used without a null check. Going
    // through the tree also normalises the text, so mistakes in the raw XML have to be made in the
    // string instead.
    auto root = juce::parseXML (juce::String (xml));
    edit (*root);
    return root->toString().toStdString();
}

// Finds the first direct child with this id, whatever its tag. Children added by a test come after
// the existing ones, so the original entry is the one found. The result is null when no child
// matches, and the root keeps ownership.
juce::XmlElement* entry (juce::XmlElement& root, const char* id)
{
    for (auto* child : root.getChildIterator())
        if (child->getStringAttribute ("id") == id)
            return child;
    return nullptr;
}
}

//==============================================================================
TEST (StateFormat, WriteReadWriteGivesIdenticalBytes)
{
    OrvelProcessor original;
    original.prepareToPlay (48000.0, 64);
    giveItASound (original);
    // An active, still morph with one control taken over, and a controller value not yet forwarded.
    setPlain (original, "sceneOn", 1.0f);
    // The morph has to be running and still before the gain is taken, because a morph that moves
    // or is switched on again gives taken controls back. The block after the take lets the
    // callback act on it before the state is written.
    testing_support::renderBlocks (original, 64, 2);
    original.takeSceneControl ("gain");
    testing_support::renderBlocks (original, 64, 1);
    // Slot 2 is the controller value waiting for "bloom". Writing the state has to include it
    // although no block has passed it on to the parameter yet.
    original.midiValues[2] = 100;
    const auto first = stateOf (original);
    const auto values = original.editState().parameterValues;

    OrvelProcessor copy;
    ASSERT_TRUE (restore (copy, first));
    const auto second = stateOf (copy);
    EXPECT_TRUE (first == second) << "sizes " << first.getSize() << " and " << second.getSize();

    // Everything the format carries came back.
    auto expected = values;
    const int bloomIndex = EditTesting::parameter (copy, "bloom").getParameterIndex();
    // Controller positions run from 0 to 127, so 100 becomes about 0.787 on the normalised scale.
    expected[(size_t) bloomIndex] = 100.0f / 127.0f; // the pending value is saved as the parameter's
    EditTesting::expectSameValues (copy.editState().parameterValues, expected);
    const auto a = original.currentSample(), b = copy.currentSample();
    ASSERT_NE (b, nullptr);
    // The sample keeps its own rate, not the 48000 the processor was prepared with.
    EXPECT_EQ (b->sampleRate, 44100.0);
    EXPECT_EQ (b->name, juce::String ("pattern.wav"));
    ASSERT_EQ (b->buffer.getNumSamples(), 3000);
    // Compared as raw bytes, so a change in a single bit of a float fails, which a comparison with
    // a tolerance would let through.
    for (int ch = 0; ch < 2; ++ch)
        EXPECT_EQ (std::memcmp (a->buffer.getReadPointer (ch), b->buffer.getReadPointer (ch), 3000 * sizeof (float)), 0);
    EXPECT_EQ (copy.customOutline.count, 3);
    EXPECT_TRUE (copy.customOutline.points == original.customOutline.points);
    EXPECT_TRUE (copy.hasSceneA && copy.hasSceneB);
    EXPECT_TRUE (std::equal (std::begin (copy.sceneA), std::end (copy.sceneA), std::begin (original.sceneA)));
    EXPECT_TRUE (std::equal (std::begin (copy.sceneB), std::end (copy.sceneB), std::begin (original.sceneB)));
    for (int i = 0; i < OrvelProcessor::numMidiTargets; ++i)
    {
        EXPECT_EQ (copy.midiMappings[i].load(), original.midiMappings[i].load()) << i;
        // -1 means that nothing is waiting. The pending value already travelled as the parameter's
        // value, so the copy must not have it pending a second time.
        EXPECT_EQ (copy.midiValues[i].load(), -1) << i;
    }
    EXPECT_EQ (copy.preset.load(), 17);
    EXPECT_EQ (copy.factorySource.load(), -1);
    EXPECT_EQ (copy.sceneOverrideMask.load(), 1u << 8) << "bit 8 is gain";

    // And it keeps coming back the same.
    OrvelProcessor third;
    ASSERT_TRUE (restore (third, second));
    EXPECT_TRUE (stateOf (third) == second);
}

namespace
{
// The document padded with spaces before its closing tag to exactly `size` bytes.
std::string paddedTo (const std::string& xml, size_t size)
{
    // Spaces between elements change the length of the document but not its content, which leaves
    // the size limit as the one thing tested. The size must not be below the current length: the
    // subtraction is unsigned and would wrap to a huge count.
    const auto close = xml.rfind ("</OrvelGrain>");
    return xml.substr (0, close) + std::string (size - xml.size(), ' ') + xml.substr (close);
}

// The depth counts the nested elements without the root. A depth of 2 gives two Deep elements, one
// inside the other, within OrvelGrain.
std::string nestedDocument (int depth)
{
    std::string open, close;
    for (int i = 0; i < depth; ++i)
    {
        open += "<Deep>";
        close = "</Deep>" + close;
    }
    return "<OrvelGrain>" + open + close + "</OrvelGrain>";
}
}

// Walks along both sides of each limit. Refused blocks all go to one processor that holds a sound,
// which must come through unchanged; accepted blocks each get a fresh processor, since they
// replace what is there.
TEST (StateFormat, EveryLimitOfTheReader)
{
    const auto xml = documentOf (*std::make_unique<OrvelProcessor>());
    // Starts from a valid block at 48000 with no frames and applies the change, so what a case
    // sets is what makes it differ from an acceptable block.
    auto with = [&] (const std::function<void (Block&)>& change)
    {
        Block block;
        block.xml = xml;
        change (block);
        return block;
    };

    struct Case
    {
        const char* what;
        Block block;
        int frames; // of the sample after an accepted restore; -1 when the block is refused
    };
    // The length limits are worked out from the rate: at 8000 the longest sample is 120 x 8000 =
    // 960000 frames, and one more is refused. Three frames are accepted but give no sample, four
    // are the smallest that do. In "a frame short" the header promises 10 frames, or 80 bytes of
    // audio, and 2 x 9 x 4 + 7 = 79 follow, so the data ends one byte early.
    const Case cases[] = {
        { "n = 0", with ([] (Block& b) { b.n = 0; }), -1 },
        { "n beyond the data", with ([] (Block& b) { b.n = (int64_t) b.xml.size() + 1; }), -1 },
        { "n = 1000001", with ([] (Block& b) { b.xml = paddedTo (b.xml, 1000001); }), -1 },
        { "n = 1000000", with ([] (Block& b) { b.xml = paddedTo (b.xml, 1000000); }), 0 },
        { "rate 7999.999", with ([] (Block& b) { b.rate = 7999.999; b.m = 4; }), -1 },
        { "rate 8000", with ([] (Block& b) { b.rate = 8000.0; b.m = 4; }), 4 },
        { "rate 384000", with ([] (Block& b) { b.rate = 384000.0; b.m = 4; }), 4 },
        { "rate 384000.0001", with ([] (Block& b) { b.rate = 384000.0001; b.m = 4; }), -1 },
        { "rate NaN", with ([] (Block& b) { b.rate = std::nan (""); b.m = 4; }), -1 },
        { "rate infinite", with ([] (Block& b) { b.rate = HUGE_VAL; b.m = 4; }), -1 },
        { "m = -1", with ([] (Block& b) { b.m = -1; b.frames = 0; }), -1 },
        { "m = 3", with ([] (Block& b) { b.m = 3; }), 0 },
        { "m = 4", with ([] (Block& b) { b.m = 4; }), 4 },
        { "m = 120 x rate", with ([] (Block& b) { b.rate = 8000.0; b.m = 960000; }), 960000 },
        { "m = 120 x rate + 1", with ([] (Block& b) { b.rate = 8000.0; b.m = 960001; }), -1 },
        { "a frame short", with ([] (Block& b) { b.m = 10; b.frames = 9; b.trailing = 7; }), -1 },
        { "one trailing byte", with ([] (Block& b) { b.m = 10; b.trailing = 1; }), -1 },
        { "not XML", with ([] (Block& b) { b.xml = "<OrvelGrain><PARAM id=\"tempo\" value=\"90\"></OrvelGrain>"; }), -1 },
        { "another root", with ([] (Block& b) { b.xml = "<orvelgrain/>"; }), -1 },
        { "a document type", with ([] (Block& b) { b.xml = "<!DOCTYPE OrvelGrain [<!ENTITY x \"90\">]><OrvelGrain/>"; }), -1 },
        { "an entity", with ([] (Block& b) { b.xml = "<!ENTITY x \"90\"><OrvelGrain/>"; }), -1 },
        { "nested 100 deep", with ([] (Block& b) { b.xml = nestedDocument (100); }), -1 },
        { "nested 40 deep", with ([] (Block& b) { b.xml = nestedDocument (40); }), 0 },
    };

    OrvelProcessor processor;
    giveItASound (processor);
    {
        const auto whole = with ([] (Block&) {}).bytes();
        // Seven bytes end inside the length field, so the reader must check the size before it
        // reads the header.
        expectRefusedUnchanged (processor, juce::MemoryBlock (whole.getData(), 7), "7 bytes");
        juce::MemoryBlock noise (4096);
        // The fixed seed gives the same noise on each run, so a failure can be repeated.
        juce::Random random (5);
        for (size_t i = 0; i < noise.getSize(); ++i)
            noise[i] = (char) random.nextInt (256);
        expectRefusedUnchanged (processor, noise, "noise");
    }

    for (const auto& c : cases)
    {
        if (c.frames < 0)
        {
            expectRefusedUnchanged (processor, c.block.bytes(), c.what);
            continue;
        }
        OrvelProcessor accepting;
        const auto counter = accepting.replayCounter.load();
        EXPECT_TRUE (restore (accepting, c.block.bytes())) << c.what;
        // An accepted block raises the counter exactly once, whether or not it brings a sample.
        EXPECT_EQ (accepting.replayCounter.load(), counter + 1) << c.what;
        const auto sample = accepting.currentSample();
        // Accepted without a sample: the pointer, the name and the length shown must all agree
        // that nothing is loaded, also after the three frames that were too few.
        if (c.frames == 0)
        {
            EXPECT_EQ (sample, nullptr) << c.what;
            EXPECT_EQ (accepting.sampleName(), juce::String ("No sample loaded"));
            EXPECT_EQ (accepting.sampleSeconds.load(), 0.0f);
            continue;
        }
        ASSERT_NE (sample, nullptr) << c.what;
        EXPECT_EQ (sample->buffer.getNumSamples(), c.frames) << c.what;
        EXPECT_EQ (sample->sampleRate, c.block.rate) << c.what;
        // The last left frame and the first right frame lie next to each other in the block.
        // Reading the channel boundary one frame off would give the wrong sign in one of these two
        // checks.
        EXPECT_EQ (sample->buffer.getSample (0, c.frames - 1), 0.25f) << c.what;
        EXPECT_EQ (sample->buffer.getSample (1, 0), -0.25f) << c.what;
    }
}

//==============================================================================
// Repairs of accepted documents.
namespace
{
// A document of a fresh processor, edited, restored into `processor`.
void restoreEdited (OrvelProcessor& processor, const std::function<void (juce::XmlElement&)>& edit)
{
    // The block carries no frames, so restoring it also leaves the processor without a sample. The
    // ASSERT returns from this helper and not from the test that called it, which then runs on to
    // its own checks.
    Block block;
    block.xml = edited (documentOf (*std::make_unique<OrvelProcessor>()), edit);
    ASSERT_TRUE (restore (processor, block.bytes()));
}

// The parameter keeps its default on the normalised scale; the conversion puts it in the units
// that rawValue returns, so the two can be compared.
float defaultOf (OrvelProcessor& processor, const char* id)
{
    auto& parameter = EditTesting::parameter (processor, id);
    return parameter.convertFrom0to1 (parameter.getDefaultValue());
}
}

// Gives every entry a value that cannot be used and expects the default, not the previous value
// and not the end of the range. That includes 1e30, which is finite but far outside: parameters
// fall back here, while an oversized scene value is limited to the maximum.
TEST (StateFormat, EveryParameterComesBackFiniteAndInRange)
{
    OrvelProcessor processor;
    // Moves the processor away from a fresh state first, so that keeping an old value can be told
    // apart from taking the default.
    giveItASound (processor);
    const char* const unusable[] = { "nan", "inf", "-inf", "NaN", "1e30", "-1e30", "-INF" };
    restoreEdited (processor, [&] (juce::XmlElement& root)
    {
        int k = 0;
        // Deals the seven strings out in turn, starting over after the seventh; the divisor has to
        // match the length of the array.
        for (auto* child : root.getChildIterator())
            if (child->getTagName() == "PARAM")
                child->setAttribute ("value", unusable[k++ % 7]);
    });
    for (auto* p : processor.getParameters())
    {
        auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (p);
        const float value = processor.rawValue (parameter->paramID.toRawUTF8());
        EXPECT_EQ (value, parameter->convertFrom0to1 (parameter->getDefaultValue())) << parameter->paramID;
    }
}

TEST (StateFormat, OnlyTheFirstEntryOfAParameterCounts)
{
    OrvelProcessor processor;
    restoreEdited (processor, [] (juce::XmlElement& root)
    {
        // This is the entry the fresh document already had. The one added below comes later in the
        // document, so 100 has to win over 130.
        entry (root, "tempo")->setAttribute ("value", 100.0);
        auto* second = root.createNewChildElement ("PARAM");
        second->setAttribute ("id", "tempo");
        second->setAttribute ("value", 130.0);
        entry (root, "seed")->setAttribute ("value", 42);
        auto* other = root.createNewChildElement ("Other"); // names a parameter but is no entry
        other->setAttribute ("id", "seed");
        other->setAttribute ("value", 77);
        auto* unknown = root.createNewChildElement ("PARAM"); // an id no parameter has is kept
        unknown->setAttribute ("id", "someFutureControl");
        unknown->setAttribute ("value", 3);
    });
    EXPECT_EQ (processor.rawValue ("tempo"), 100.0f);
    EXPECT_EQ (processor.rawValue ("seed"), 42.0f);

    // What is written next has each parameter once, with its value, and keeps the unknown entry.
    auto root = juce::parseXML (juce::String (documentOf (processor)));
    // The count goes by id and ignores the tag, so a single "seed" also shows that the Other
    // element was not written back.
    int tempos = 0, seeds = 0;
    for (auto* child : root->getChildIterator())
    {
        tempos += child->getStringAttribute ("id") == "tempo";
        seeds += child->getStringAttribute ("id") == "seed";
    }
    EXPECT_EQ (tempos, 1);
    EXPECT_EQ (seeds, 1);
    EXPECT_EQ (entry (*root, "seed")->getDoubleAttribute ("value"), 42.0);
    ASSERT_NE (entry (*root, "someFutureControl"), nullptr);
}

// Every reader takes the first of an attribute given twice; what is written next must too.
TEST (StateFormat, AnAttributeGivenTwiceCountsOnce)
{
    // The duplicates are put into the text itself, because setting an attribute on a parsed
    // element replaces the one already there.
    auto xml = documentOf (*std::make_unique<OrvelProcessor>());
    const auto replace = [&xml] (const std::string& from, const std::string& to)
    {
        const auto at = xml.find (from);
        // If the writer's formatting changes, the search fails here instead of leaving the
        // document untouched and the test passing without a duplicate in it.
        ASSERT_NE (at, std::string::npos) << from;
        xml.replace (at, from.size(), to);
    };
    replace ("id=\"tempo\" value=\"72.0\"", "id=\"tempo\" value=\"100\" value=\"500\"");
    replace ("<OrvelGrain ", "<OrvelGrain note=\"first\" note=\"second\" ");
    Block block;
    block.xml = xml;

    OrvelProcessor processor;
    ASSERT_TRUE (restore (processor, block.bytes()));
    EXPECT_EQ (processor.rawValue ("tempo"), 100.0f);
    const auto written = stateOf (processor);
    auto root = juce::parseXML (juce::String (documentOf (written)));
    EXPECT_EQ (entry (*root, "tempo")->getDoubleAttribute ("value"), 100.0);
    EXPECT_EQ (root->getStringAttribute ("note"), juce::String ("first"));

    OrvelProcessor copy;
    ASSERT_TRUE (restore (copy, written));
    EXPECT_TRUE (stateOf (copy) == written);
}

// A preset index is limited to -1 to 104 and a factory source to -1 to 95. The twenty-digit
// numbers do not fit even 64 bits and must still end at the limit on their own side: the positive
// one at 104, the negative one at -1, not at some wrapped value between.
TEST (StateFormat, PresetAndFactorySourceIndicesAreClamped)
{
    struct Case { const char* preset; const char* source; int expectedPreset, expectedSource; };
    const Case cases[] = {
        { "500", "96", 104, 95 },
        { "-7", "-2", -1, -1 },
        { "104", "95", 104, 95 },
        { "3", "0", 3, 0 },
        { "99999999999999999999", "-99999999999999999999", 104, -1 },
    };
    for (const auto& c : cases)
    {
        OrvelProcessor processor;
        restoreEdited (processor, [&] (juce::XmlElement& root)
        {
            root.setAttribute ("preset", c.preset);
            root.setAttribute ("factorySource", c.source);
        });
        EXPECT_EQ (processor.preset.load(), c.expectedPreset) << c.preset;
        EXPECT_EQ (processor.factorySource.load(), c.expectedSource) << c.source;
    }
}

// A new processor has its factory sample pending until a block picks it up. A state without a
// sample has to cancel that as well, or the sample would arrive after the restore and play in a
// sound that has none.
TEST (StateFormat, AStateWithoutASampleAlsoDropsTheSampleStillOnItsWay)
{
    OrvelProcessor processor;
    ASSERT_NE (processor.pendingSample.load(), nullptr) << "factory source 0 waits for the first block";
    Block block;
    block.xml = documentOf (processor);
    // Two frames are below the four a sample needs, so the block is accepted and counts as having
    // no sample.
    block.m = 2;
    ASSERT_TRUE (restore (processor, block.bytes()));
    EXPECT_EQ (processor.pendingSample.load(), nullptr);
    EXPECT_EQ (processor.sampleName(), juce::String ("No sample loaded"));

    processor.prepareToPlay (48000.0, 64);
    // Rendering is what would bring in a sample that was still pending, so the engine's buffer is
    // checked after some blocks have run.
    testing_support::renderBlocks (processor, 64, 4);
    EXPECT_TRUE (processor.grainEngine.sampleLeft.empty());
}

// Older documents lack certain ids, and those must take their defaults instead of keeping whatever
// the processor had. The three values are set beforehand so the two outcomes differ; the tempo is
// not one of these ids and keeps its 150.
TEST (StateFormat, MissingIdsOfOlderDocumentsTakeTheirDefaults)
{
    OrvelProcessor processor;
    setPlain (processor, "drumKit", 2.0f);
    setPlain (processor, "vertex3", 0.5f);
    setPlain (processor, "tempo", 150.0f);
    restoreEdited (processor, [] (juce::XmlElement& root)
    {
        for (auto* id : { "drumKit", "vertex3", "tempo" })
            root.removeChildElement (entry (root, id), true);
    });
    EXPECT_EQ (processor.rawValue ("drumKit"), defaultOf (processor, "drumKit"));
    EXPECT_EQ (processor.rawValue ("vertex3"), defaultOf (processor, "vertex3"));
    EXPECT_EQ (processor.rawValue ("tempo"), 150.0f) << "not among the ids older documents lack";
}

// Without the bassMixer mark, the bass used to play through the pad's channel, so the restore
// multiplies its level by the pad's volume and copies the pad's pan, send and mute. The parameters
// give 0.5 x 0.8 = 0.4 and scene A gives 0.5 x 0.5 = 0.25. Whatever a scene leaves out comes from
// the entries.
TEST (StateFormat, BassTakesThePadsMixerInDocumentsFromBeforeItHadItsOwn)
{
    auto document = [] (double bassLevel, bool marked)
    {
        // Captured by value, because the returned function runs after the arguments of this call
        // are gone.
        return [=] (juce::XmlElement& root)
        {
            if (! marked)
                root.removeAttribute ("bassMixer");
            entry (root, "bassLevel")->setAttribute ("value", bassLevel);
            entry (root, "padVolume")->setAttribute ("value", 0.8);
            entry (root, "padPan")->setAttribute ("value", -0.3);
            root.removeChildElement (entry (root, "padSend"), true);
            entry (root, "padMute")->setAttribute ("value", 1);
            // The document's own send of 0.2 tells the outcomes apart: it must be replaced by the
            // migration and must survive where no migration takes place.
            entry (root, "bassSend")->setAttribute ("value", 0.2);
            auto* a = root.createNewChildElement ("SceneA");
            a->setAttribute ("bassLevel", bassLevel);
            a->setAttribute ("padVolume", 0.5);
            auto* b = root.createNewChildElement ("SceneB");
            b->setAttribute ("bassLevel", 0.0);
            b->setAttribute ("padSend", 0.1);
        };
    };

    OrvelProcessor migrated;
    restoreEdited (migrated, document (0.5, false));
    EXPECT_FLOAT_EQ (migrated.rawValue ("bassLevel"), 0.4f);
    EXPECT_FLOAT_EQ (migrated.rawValue ("bassPan"), -0.3f);
    EXPECT_FLOAT_EQ (migrated.rawValue ("bassSend"), 0.6f) << "a pad without a send gives 0.6";
    EXPECT_EQ (migrated.rawValue ("bassMute"), 1.0f);
    EXPECT_EQ (migrated.rawValue ("bassSolo"), 0.0f);
    EXPECT_FLOAT_EQ (migrated.sceneA[sceneSlot ("bassLevel")], 0.25f);
    EXPECT_FLOAT_EQ (migrated.sceneA[sceneSlot ("bassPan")], -0.3f) << "the scene's own pan is missing: the entry's";
    EXPECT_FLOAT_EQ (migrated.sceneB[sceneSlot ("bassLevel")], 0.0f);
    EXPECT_FLOAT_EQ (migrated.sceneB[sceneSlot ("bassSend")], 0.1f);
    // The mark in the next document keeps the migration from running twice; a second pass would
    // lower the level again, from 0.4 to 0.4 x 0.8 = 0.32.
    EXPECT_NE (documentOf (migrated).find ("bassMixer=\"1\""), std::string::npos);

    // A silent bass, or a document that already has the bass channel, is left as it is.
    for (bool marked : { false, true })
    {
        OrvelProcessor kept;
        // The two reasons to leave the bass alone are tested apart: an unmarked document with the
        // level at 0, and a marked one with the level at 0.5.
        restoreEdited (kept, document (marked ? 0.5 : 0.0, marked));
        EXPECT_FLOAT_EQ (kept.rawValue ("bassLevel"), marked ? 0.5f : 0.0f);
        EXPECT_FLOAT_EQ (kept.rawValue ("bassSend"), 0.2f);
        EXPECT_EQ (kept.rawValue ("bassMute"), 0.0f);
        EXPECT_FLOAT_EQ (kept.rawValue ("bassPan"), 0.0f);
    }
}

// A scene value above the range is limited to its maximum, while one that is missing, not a number
// or too large for a float takes the parameter's value from the same document. The parameters
// therefore have to be restored before the scenes.
TEST (StateFormat, SceneValuesAreRepairedAndTheOverrideMaskKeepsItsLowBits)
{
    OrvelProcessor processor;
    restoreEdited (processor, [] (juce::XmlElement& root)
    {
        entry (root, "position")->setAttribute ("value", 0.3);
        // -1 sets all the bits. The 26 lowest, one for each scene control, remain, which gives
        // 0x3FFFFFF.
        root.setAttribute ("sceneLevelOverrides", -1);
        auto* a = root.createNewChildElement ("SceneA");
        a->setAttribute ("position", "nan");
        a->setAttribute ("size", 1.0e9);
        a->setAttribute ("tempo", 1.0e300); // not a scene control
        a->setAttribute ("density", -1.0e300);
    });
    EXPECT_TRUE (processor.hasSceneA.load());
    EXPECT_FALSE (processor.hasSceneB.load());
    EXPECT_FLOAT_EQ (processor.sceneA[sceneSlot ("position")], 0.3f) << "the value just restored";
    EXPECT_EQ (processor.sceneA[sceneSlot ("size")], 2000.0f) << "the maximum";
    EXPECT_EQ (processor.sceneA[sceneSlot ("density")], processor.rawValue ("density")) << "beyond a float";
    EXPECT_EQ (processor.sceneA[sceneSlot ("scatter")], processor.rawValue ("scatter")) << "missing";
    EXPECT_EQ (processor.sceneOverrideMask.load(), 0x3FFFFFFu);
}

// A code is the channel, counted from 0, times 128 plus the controller number. 257 is 2 x 128 + 1
// and 2039 is 15 x 128 + 119, both accepted; 2048 would be a seventeenth channel. Controllers 64
// and 120 to 127 are refused on whatever channel they are tested here.
TEST (StateFormat, LearnCodesAreCheckedAndAMissingMapClearsEveryMapping)
{
    OrvelProcessor processor;
    // Prefilled so that a mapping the restore failed to touch would still read 5. The learn target
    // and the pickup flag are set for the same reason: a restore has to end a learn in progress
    // and forget the pickup.
    for (auto& mapping : processor.midiMappings)
        mapping = 5;
    processor.midiLearnTarget = 3;
    processor.midiPickup[4] = true;
    restoreEdited (processor, [] (juce::XmlElement& root)
    {
        auto* learn = root.getChildByName ("MidiLearn");
        learn->setAttribute ("drift", 64);            // sustain
        learn->setAttribute ("bloom", 120);           // channel mode
        learn->setAttribute ("space", 255);           // 127 on channel 1
        learn->setAttribute ("grainVolume", 2048);    // beyond channel 16
        learn->setAttribute ("orbVolume", -5);
        learn->setAttribute ("padVolume", 257);
        learn->setAttribute ("gain", 2047 - 8);       // controller 119, channel 16
        learn->setAttribute ("drumVolume", "99999999999999999999");
    });
    // In the order of midiTargets, where padVolume is 6 and gain is 11. This is not the order of
    // the scene controls, where gain is 8.
    const int expected[] = { -1, -1, -1, -1, -1, -1, 257, -1, -1, -1, -1, 2039, -1 };
    for (int i = 0; i < OrvelProcessor::numMidiTargets; ++i)
        EXPECT_EQ (processor.midiMappings[i].load(), expected[i]) << OrvelProcessor::midiTargets[i];
    EXPECT_EQ (processor.midiLearnTarget.load(), -1);
    EXPECT_FALSE (processor.midiPickup[4].load());

    // The mappings 257 and 2039 from the first restore are still in place here, so a missing map
    // that was merely skipped would leave them behind.
    restoreEdited (processor, [] (juce::XmlElement& root) { root.removeChildElement (root.getChildByName ("MidiLearn"), true); });
    for (auto& mapping : processor.midiMappings)
        EXPECT_EQ (mapping.load(), -1);
}

TEST (StateFormat, ASampleWithoutAStoredNameIsAnEmbeddedSample)
{
    OrvelProcessor processor;
    Block block;
    block.xml = edited (documentOf (processor), [] (juce::XmlElement& root) { root.removeAttribute ("sampleName"); });
    block.m = 8;
    ASSERT_TRUE (restore (processor, block.bytes()));
    EXPECT_EQ (processor.sampleName(), juce::String ("Embedded sample"));
}

//==============================================================================
// The XML-only state of older versions.
namespace
{
// Wraps the document in JUCE's own binary XML form, which has a different tag from the block
// format and no room for audio. A sample can be named in it by path but not carried.
juce::MemoryBlock legacyState (const std::function<void (juce::XmlElement&)>& edit)
{
    auto root = juce::parseXML (juce::String (documentOf (*std::make_unique<OrvelProcessor>())));
    edit (*root);
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (*root, block);
    return block;
}
}

// Restoring such a state loads the file named by samplePath, yet it must not behave like a user
// opening a sample: the restored trim and switches stay and no undo step is recorded. Unlike with
// a block, the replay counter stays where it was.
TEST (StateFormat, LegacyStateLoadsItsSampleFileWithoutAnUndoStep)
{
    ASSERT_TRUE (juce::MessageManager::existsAndIsCurrentThread()) << "edits off the message thread are ignored";
    TemporaryFolder folder;
    ASSERT_TRUE (sample_fixtures::writeWav (folder["old.wav"], 22050.0, 2, 500, 16));

    OrvelProcessor processor;
    const auto counter = processor.replayCounter.load();
    // Set to a value the fresh document does not hold, so reading the preset from the older state
    // would show.
    processor.preset = 9;
    const auto state = legacyState ([&] (juce::XmlElement& root)
    {
        root.setAttribute ("samplePath", folder["old.wav"].getFullPathName());
        entry (root, "trimStart")->setAttribute ("value", 0.3);
        entry (root, "grainSynthOn")->setAttribute ("value", 1);
        entry (root, "tempo")->setAttribute ("value", 111);
    });
    ASSERT_TRUE (restore (processor, state));
    EXPECT_EQ (processor.sampleName(), juce::String ("old.wav"));
    EXPECT_EQ (processor.currentSample()->sampleRate, 22050.0);
    EXPECT_FLOAT_EQ (processor.rawValue ("trimStart"), 0.3f) << "the restored region stays";
    EXPECT_EQ (processor.rawValue ("grainSynthOn"), 1.0f);
    EXPECT_EQ (processor.rawValue ("tempo"), 111.0f);
    EXPECT_EQ (processor.factorySource.load(), -1);
    EXPECT_EQ (processor.preset.load(), 9) << "not read from an older state";
    EXPECT_EQ (processor.replayCounter.load(), counter);
    EXPECT_TRUE (processor.undoStack.empty());
}

// A path that cannot be used costs the sample and nothing else: the restore still succeeds, the
// tempo arrives, and the processor keeps the very sample object it had before.
TEST (StateFormat, LegacySamplePathsThatAreNotRegularFilesAreNotOpened)
{
    TemporaryFolder folder;
    ASSERT_TRUE (sample_fixtures::writeWav (folder["old.wav"], 22050.0, 2, 500, 16));
    ASSERT_EQ (::mkfifo (folder["pipe"].getFullPathName().toRawUTF8(), 0600), 0);
    const juce::String paths[] = {
        folder["missing.wav"].getFullPathName(),
        folder.folder.getFullPathName(),
        folder["pipe"].getFullPathName(),    // opening it would wait for a writer forever
        "/dev/zero",
        "old.wav",                           // relative: to what?
    };
    for (const auto& path : paths)
    {
        OrvelProcessor processor;
        const auto before = processor.currentSample();
        ASSERT_TRUE (restore (processor, legacyState ([&] (juce::XmlElement& root)
        {
            root.setAttribute ("samplePath", path);
            entry (root, "tempo")->setAttribute ("value", 99);
        }))) << path;
        EXPECT_EQ (processor.currentSample(), before) << path;
        EXPECT_EQ (processor.rawValue ("tempo"), 99.0f) << path;
    }
}

TEST (StateFormat, LegacyStateIsReadWithTheSameLimits)
{
    OrvelProcessor processor;
    giveItASound (processor);
    auto deep = juce::parseXML (juce::String (nestedDocument (100)));
    juce::MemoryBlock deepState;
    juce::AudioProcessor::copyXmlToBinary (*deep, deepState);
    expectRefusedUnchanged (processor, deepState, "nested 100 deep");

    // Assembled by hand, because copyXmlToBinary writes a parsed tree and the document type would
    // not survive that. The header is the tag and length that JUCE puts in front of its binary
    // XML.
    const std::string withEntity = "<!DOCTYPE OrvelGrain [<!ENTITY x \"90\">]><OrvelGrain/>";
    juce::MemoryOutputStream out;
    out.writeInt (0x21324356);
    out.writeInt ((int) withEntity.size());
    out.write (withEntity.data(), withEntity.size());
    expectRefusedUnchanged (processor, out.getMemoryBlock(), "a document type");
    expectRefusedUnchanged (processor, legacyState ([] (juce::XmlElement& root) { root.setTagName ("Other"); }), "another root");
}

//==============================================================================
// Writing what the reader takes back, and project files.
TEST (StateFormat, WriterNeverWritesWhatTheReaderWouldRefuse)
{
    TemporaryFolder folder;
    const auto project = folder["song.orvelgrain"];
    ASSERT_TRUE (project.replaceWithText ("the previous project"));

    // A sample above the reader's highest rate, as a recording at 768 kHz would be.
    OrvelProcessor processor;
    setPlain (processor, "tempo", 123.0f);
    // 768000 is twice the highest rate the reader accepts, so a block holding this sample could
    // not be loaded again. Saving a project fails and leaves the old file and the modified flag
    // alone, while the state for a host is written without the sample.
    processor.installSample (sample_fixtures::makeBuffer (1000), 768000.0, "fast");
    processor.modified = true;
    EXPECT_EQ (processor.saveProject (project), juce::String ("Cannot save project."));
    EXPECT_TRUE (processor.modified);
    EXPECT_EQ (project.loadFileAsString(), juce::String ("the previous project"));

    // A host still keeps the rest of the sound.
    OrvelProcessor copy;
    ASSERT_TRUE (restore (copy, stateOf (processor)));
    EXPECT_EQ (copy.rawValue ("tempo"), 123.0f);
    EXPECT_EQ (copy.currentSample(), nullptr);

    // A document the reader took in a compact form can grow past its limit when written indented.
    OrvelProcessor crowded;
    auto root = juce::parseXML (juce::String (documentOf (crowded)));
    auto* note = root->createNewChildElement ("Notes");
    const auto compactSize = [&] { return (size_t) root->toString (juce::XmlElement::TextFormat().singleLine()).getNumBytesAsUTF8(); };
    // The attribute is added empty first, so that its name and quotes are already in the measured
    // size. Each "a" then adds exactly one byte, which brings the compact document to 1000000, the
    // largest the reader accepts.
    note->setAttribute ("text", juce::String());
    note->setAttribute ("text", juce::String::repeatedString ("a", (int) (1000000 - compactSize())));
    Block block;
    block.xml = root->toString (juce::XmlElement::TextFormat().singleLine()).toStdString();
    ASSERT_EQ (block.xml.size(), 1000000u);
    ASSERT_TRUE (restore (crowded, block.bytes()));
    // Written with indentation the document would exceed the limit, so the state comes out empty
    // rather than as a block that could not be restored.
    EXPECT_EQ (stateOf (crowded).getSize(), 0u);
    EXPECT_EQ (crowded.saveProject (project), juce::String ("Cannot save project."));
    EXPECT_EQ (project.loadFileAsString(), juce::String ("the previous project"));
    EXPECT_EQ (folder.entries(), juce::StringArray ("song.orvelgrain"));
}

// Covers the file on disk and the modified flag together: a completed save clears the flag, a
// failed one leaves both the flag and the previous file as they were, and loading does not touch
// the flag.
TEST (StateFormat, ProjectFilesRoundTripAndReplaceTheTargetOnlyWhenComplete)
{
    TemporaryFolder folder;
    const auto project = folder["song.orvelgrain"];
    OrvelProcessor processor;
    giveItASound (processor);
    processor.modified = true;
    ASSERT_EQ (processor.saveProject (project), juce::String());
    EXPECT_FALSE (processor.modified);
    EXPECT_EQ (folder.entries(), juce::StringArray ("song.orvelgrain"));
    juce::MemoryBlock saved;
    ASSERT_TRUE (project.loadFileAsData (saved));
    EXPECT_TRUE (saved == stateOf (processor)) << "a project file holds the state bytes";

    OrvelProcessor loaded;
    loaded.modified = true;
    EXPECT_EQ (loaded.loadProject (project), juce::String());
    EXPECT_TRUE (stateOf (loaded) == saved);
    EXPECT_TRUE (loaded.modified) << "loading leaves the unsaved-changes flag alone";

    // A write that fails half-way (here: the file size limit) leaves the previous project and
    // no temporary file.
    setPlain (processor, "tempo", 40.0f);
    processor.modified = true;
    rlimit previous {};
    ASSERT_EQ (::getrlimit (RLIMIT_FSIZE, &previous), 0);
    // Going over the file size limit raises SIGXFSZ, which ends the process by default. Ignoring
    // it turns the overrun into an ordinary write error that saveProject can report.
    const auto previousHandler = std::signal (SIGXFSZ, SIG_IGN);
    rlimit small = previous;
    // The sample's 3000 frames in two channels take 24000 bytes, so writing stops well before the
    // end. Lowering just the soft limit allows it to be raised again afterwards.
    small.rlim_cur = 4096;
    ASSERT_EQ (::setrlimit (RLIMIT_FSIZE, &small), 0);
    // The result is kept and checked after the limit and the handler are back, because both apply
    // to the whole process, including what the test framework writes.
    const auto result = processor.saveProject (project);
    ::setrlimit (RLIMIT_FSIZE, &previous);
    std::signal (SIGXFSZ, previousHandler);
    EXPECT_EQ (result, juce::String ("Cannot save project."));
    EXPECT_TRUE (processor.modified);
    juce::MemoryBlock after;
    ASSERT_TRUE (project.loadFileAsData (after));
    EXPECT_TRUE (after == saved);
    EXPECT_EQ (folder.entries(), juce::StringArray ("song.orvelgrain"));

    // Nothing to write into.
    EXPECT_EQ (processor.saveProject (folder.folder), juce::String ("Cannot save project."));
    EXPECT_EQ (processor.saveProject (folder["missing"].getChildFile ("song.orvelgrain")), juce::String ("Cannot save project."));
    EXPECT_TRUE (processor.modified);
}

// Two messages are told apart: a file too large to be a project is reported as such, anything else
// that cannot be read as a project gets the general one. Neither may change the sound already
// loaded.
TEST (StateFormat, LoadProjectRefusesWhatIsNoProject)
{
    TemporaryFolder folder;
    ASSERT_TRUE (folder["empty.orvelgrain"].create());
    ASSERT_TRUE (folder["text.orvelgrain"].replaceWithText ("not a project"));
    // Larger than the largest block (20 + 1 000 000 + 8 x 120 x 384 000 bytes) by one byte, and far
    // larger, without writing a byte of either: refused before anything is read.
    for (auto [name, size] : { std::pair { "huge.orvelgrain", (off_t) 400 * 1000 * 1000 }, { "over.orvelgrain", (off_t) 369640021 } })
    {
        {
            // The inner scope closes the stream before the file is stretched. Extending it with
            // truncate sets the size without storing the bytes, so even the 400 MB file is quick
            // to make.
            juce::FileOutputStream out (folder[name]);
            ASSERT_TRUE (out.openedOk());
        }
        ASSERT_EQ (::truncate (folder[name].getFullPathName().toRawUTF8(), size), 0);
    }
    // Opening a pipe without a writer would block, so this case hangs the test unless loadProject
    // looks at the kind of file first.
    ASSERT_EQ (::mkfifo (folder["pipe.orvelgrain"].getFullPathName().toRawUTF8(), 0600), 0);

    OrvelProcessor processor;
    giveItASound (processor);
    const auto before = stateOf (processor);
    for (auto* name : { "empty.orvelgrain", "text.orvelgrain", "pipe.orvelgrain", "missing.orvelgrain", "" })
        EXPECT_EQ (processor.loadProject (folder[name]), juce::String ("Invalid or incomplete Orvel Grains project.")) << name;
    for (auto* name : { "huge.orvelgrain", "over.orvelgrain" })
        EXPECT_EQ (processor.loadProject (folder[name]), juce::String ("This file is larger than any Orvel Grains project.")) << name;
    EXPECT_TRUE (stateOf (processor) == before);
}
