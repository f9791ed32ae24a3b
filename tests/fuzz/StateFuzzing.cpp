// Every reader of outside bytes with the promises it makes, for the fuzzer and the tests alike.
#include "fuzz/StateFuzzing.h"

#include "content/SampleFixtures.h"
#include "core/BoundedXml.h"

#include <cmath>

namespace
{
// Turns one byte string into one call of a state, project or outline reader, then checks what the
// processor holds afterwards. The constructor fixes a baseline sound, run() starts the state and
// project readers from it, and afterRestore() compares, rewrites, rereads and plays the result. An
// accepted input clears atBaseline, which makes the next such run restore the baseline first. The
// two magic numbers open the blocks that run() builds around bare XML text.
constexpr int stateMagic = 0x4F475033, legacyMagic = 0x21324356;
constexpr int blockSize = 256;

juce::MemoryBlock withReader (StateFuzzing::Reader reader, const void* data, size_t size)
{
    juce::MemoryOutputStream out;
    out.writeByte ((char) reader);
    out.write (data, size);
    return out.getMemoryBlock();
}

// The byte count leaves out the terminating zero, so the payload is exactly the text.
juce::MemoryBlock withReader (StateFuzzing::Reader reader, const juce::String& text)
{
    return withReader (reader, text.toRawUTF8(), text.getNumBytesAsUTF8());
}

// Reads the layout run() builds for wrappedDocument: four bytes of magic, a little-endian text
// length, then the text. The length is taken as it stands, so pass only blocks the processor wrote
// itself.
std::string documentOf (const juce::MemoryBlock& state)
{
    const auto* bytes = static_cast<const char*> (state.getData());
    return std::string (bytes + 8, (size_t) juce::ByteOrder::littleEndianInt (bytes + 4));
}

// Both ends count as inside. A NaN or an infinity is outside whatever the range.
bool within (double value, const juce::NormalisableRange<float>& range)
{
    return std::isfinite (value) && value >= (double) range.start && value <= (double) range.end;
}
}

StateFuzzing::StateFuzzing (const juce::File& scratch) : project (scratch.getChildFile ("fuzz.orvelgrain"))
{
    processor.prepareToPlay (48000.0, blockSize);
    giveItASound (processor);
    baseline = stateOf (processor);
    processor.restoreState (baseline.getData(), (int) baseline.getSize());
    // Refused inputs are compared with this second writing, not with baseline, because the
    // processor they meet has already read the baseline back.
    baselineWritten = stateOf (processor);
}

void StateFuzzing::giveItASound (OrvelProcessor& processor)
{
    // Each at a value it can hold exactly (a switch or a choice at one of its steps).
    for (auto* p : processor.getParameters())
    {
        auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (p);
        // Spreads the parameters over their ranges by index: 0 gives 0, 1 gives 0.618, 2 gives
        // 0.236, 3 gives 0.854.
        const float position = std::fmod ((float) parameter->getParameterIndex() * 0.618f, 1.0f);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (parameter->convertFrom0to1 (position)));
    }
    // Takes the value in the parameter's own units and normalises it, as the notifying call
    // expects 0 to 1. The id must exist, since the pointer is used unchecked.
    auto setPlain = [&] (const char* id, float value)
    {
        auto* parameter = processor.parameters.getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    };
    setPlain ("sceneOn", 0.0f);
    processor.installSample (sample_fixtures::makeBuffer (3000), 44100.0, "pattern.wav");
    processor.captureScene (0);
    // Set between the two captures, so the second is taken with drift at 0.75 whatever the first
    // held.
    setPlain ("drift", 0.75f);
    processor.captureScene (1);
    processor.midiMappings[2] = 257;
    processor.midiMappings[11] = 2047 - 8;
    // This and the source below must stay within the limits soundness() checks, -1 to 104 and -1
    // to 95.
    processor.preset = 17;
    processor.factorySource = -1;
    AsterismEngine::Outline triangle;
    triangle.count = 3;
    triangle.points[0] = { -0.5f, -0.4f };
    triangle.points[1] = { 0.6f, -0.3f };
    triangle.points[2] = { 0.0f, 0.7f };
    processor.setCollisionOutline (triangle);
}

juce::MemoryBlock StateFuzzing::stateOf (OrvelProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

// Call it before the first run(): the outline seed is written from the live processor, which an
// accepted input changes. The other seeds come from the stored baseline or a fresh processor.
std::vector<juce::MemoryBlock> StateFuzzing::seeds()
{
    OrvelProcessor plain;
    const auto plainState = stateOf (plain);
    const auto rich = documentOf (baseline);

    // A document from before the bass had its own mixer channel.
    auto older = juce::parseXML (juce::String (documentOf (plainState)));
    older->removeAttribute ("bassMixer");
    for (auto* child : older->getChildIterator())
        if (child->getStringAttribute ("id") == "bassLevel")
            child->setAttribute ("value", 0.5);
    juce::MemoryBlock legacy;
    // This is the framework's own framing, the same that the legacyDocument case builds by hand,
    // so the older form is tried both as whole bytes and as bare text.
    juce::AudioProcessor::copyXmlToBinary (*older, legacy);

    return {
        withReader (stateBlock, baseline.getData(), baseline.getSize()),
        withReader (stateBlock, plainState.getData(), plainState.getSize()),
        withReader (stateBlock, legacy.getData(), legacy.getSize()),
        withReader (wrappedDocument, juce::String (rich)),
        withReader (wrappedDocument, older->toString()),
        withReader (legacyDocument, older->toString (juce::XmlElement::TextFormat().singleLine())),
        withReader (projectFile, baseline.getData(), baseline.getSize()),
        withReader (outlineDocument, OrvelProcessor::outlineXml (processor.customOutline)->toString()),
    };
}

juce::String StateFuzzing::run (const uint8_t* data, size_t size)
{
    accepted = false;
    // Without a first byte there is no reader to pick. The upper limit keeps the size within an
    // int even after a header and tail are added.
    if (size == 0 || size > (size_t) std::numeric_limits<int>::max() / 2)
        return {};
    // The remainder maps every byte to a real reader: with five readers, 7 picks number 2,
    // legacyDocument.
    const auto reader = (Reader) (data[0] % numReaders);
    ++data;
    --size;

    if (reader == outlineDocument)
    {
        auto outline = OrvelProcessor::parseOutline (BoundedXml::parse (data, size, 1000000).get());
        accepted = outline.count > 0;
        if (! accepted)
            return {};
        // Validation runs on a copy, so a point it moves shows up as a difference: an outline must
        // already be in its final form when read.
        auto checked = outline;
        if (! checked.validate() || checked.points != outline.points)
            return "an outline was read that is not valid walls";
        return {};
    }

    // Every input starts from the same sound, so an input that breaks a promise does so alone. A
    // refused one leaves it there (that is checked), so only an accepted one needs it restored.
    if (! atBaseline && ! processor.restoreState (baseline.getData(), (int) baseline.getSize()))
        return "the baseline state was refused";
    atBaseline = true;

    juce::MemoryOutputStream block;
    switch (reader)
    {
        case stateBlock:
            accepted = processor.restoreState (data, (int) size);
            break;
        case wrappedDocument:
            // The length written here is always true, so changed bytes reach the XML reader
            // instead of failing on the length. Ten bytes of text make a 30-byte block: 8 of
            // header, 10 of text, 12 of tail.
            block.writeInt (stateMagic);
            block.writeInt ((int) size);
            block.write (data, size);
            block.writeDouble (48000.0);
            block.writeInt (0);
            accepted = processor.restoreState (block.getData(), (int) block.getDataSize());
            break;
        case legacyDocument:
            // As the framework writes it: the text's length, the text and a terminating zero.
            block.writeInt (legacyMagic);
            block.writeInt ((int) size);
            block.write (data, size);
            block.writeByte (0);
            accepted = processor.restoreState (block.getData(), (int) block.getDataSize());
            break;
        case projectFile:
            // A scratch file that can't be written says nothing about the reader, so no promise
            // counts as broken and the processor is still at the baseline.
            if (! project.replaceWithData (data, size))
                return {};
            accepted = processor.loadProject (project).isEmpty();
            break;
        // Not reached: outlines returned above, and the remainder never yields numReaders.
        case outlineDocument:
        case numReaders:
            break;
    }
    return afterRestore();
}

juce::String StateFuzzing::afterRestore()
{
    if (! accepted)
        return stateOf (processor) == baselineWritten ? juce::String() : "a refused input changed the state";
    // Cleared before the checks, so the next run restores the baseline even when one of them
    // returns early.
    atBaseline = false;

    if (auto broken = soundness(); broken.isNotEmpty())
        return broken;

    const auto written = stateOf (processor);
    if (written.getSize() > 0)
    {
        // Compares two writings rather than the input with a writing, since reading may repair
        // values and the input's bytes need not come back.
        if (! processor.restoreState (written.getData(), (int) written.getSize()))
            return "the reader refused what the writer wrote";
        if (stateOf (processor) != written)
            return "write, read and write gave different bytes";
    }

    // And it plays.
    auto* playing = processor.parameters.getParameter ("playing");
    // Switched on only after the round trip, because it changes the state being compared.
    playing->setValueNotifyingHost (1.0f);
    juce::AudioBuffer<float> buffer (juce::jmax (2, processor.getTotalNumInputChannels()), blockSize);
    juce::MidiBuffer midi;
    for (int b = 0; b < 4; ++b)
    {
        // The block is processed in place, so without this the last output would be fed back as
        // input.
        buffer.clear();
        processor.processBlock (buffer, midi);
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            for (int i = 0; i < blockSize; ++i)
                if (! std::isfinite (buffer.getSample (ch, i)))
                    return "a restored sound renders non-finite audio";
    }
    return {};
}

// Returns the first value found outside its limits, so the order of the checks decides which
// message a bad state gives.
juce::String StateFuzzing::soundness()
{
    for (int i = 0; i < processor.parameterTable.size(); ++i)
    {
        auto* parameter = processor.parameterTable.parameter (i);
        if (! within (processor.parameterTable.raw (i)->load(), parameter->getNormalisableRange()))
            return "parameter " + parameter->paramID + " is outside its range";
    }
    for (int s = 0; s < 2; ++s)
    {
        // A scene that was never captured is skipped, and its values are not checked.
        if (! (s == 0 ? processor.hasSceneA : processor.hasSceneB).load())
            continue;
        const float* scene = s == 0 ? processor.sceneA : processor.sceneB;
        for (int i = 0; i < OrvelProcessor::numSceneControls; ++i)
            if (! within (scene[i], processor.parameterTable.parameter (OrvelProcessor::sceneControls[i])->getNormalisableRange()))
                return juce::String ("scene value ") + OrvelProcessor::sceneControls[i] + " is outside its range";
    }
    for (int i = 0; i < OrvelProcessor::numMidiTargets; ++i)
    {
        // A mapping is -1 or a valid learn code, and the received value must be -1 straight after
        // a restore.
        const int code = processor.midiMappings[i].load();
        if ((code != -1 && ! OrvelProcessor::isValidLearnCode (code)) || processor.midiValues[i].load() != -1)
            return juce::String ("learned controller of ") + OrvelProcessor::midiTargets[i] + " is not one";
    }
    if (processor.preset.load() < -1 || processor.preset.load() > 104 || processor.factorySource.load() < -1
        || processor.factorySource.load() > 95)
        return "a preset or factory source index is outside its table";
    // The mask allows 26 bits, 0 to 25; bit 26 alone, 0x4000000, already fails.
    if (processor.sceneOverrideMask.load() > 0x3FFFFFFu)
        return "override bits beyond the scene edit controls";
    if (auto outline = processor.customOutline; outline.count > 0)
    {
        auto checked = outline;
        if (! checked.validate() || checked.points != outline.points)
            return "the custom outline is not valid walls";
    }
    // Having no sample is fine; one that is there must be stereo, long enough and at a playable
    // rate. The negated range test also turns away a NaN rate, which fails both comparisons.
    if (const auto sample = processor.currentSample(); sample != nullptr)
    {
        const double rate = sample->sampleRate;
        if (sample->buffer.getNumSamples() < OrvelProcessor::minimumSampleFrames || sample->buffer.getNumChannels() != 2
            || ! (rate >= OrvelProcessor::minimumSampleRate && rate <= OrvelProcessor::maximumSampleRate))
            return "the sample is not one the instrument can play";
    }
    return {};
}
