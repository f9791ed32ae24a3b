// The state and project format: one block of bytes that hosts store and project files hold.
//
//   offset      size   content (little-endian)
//   0           4      magic 0x4F475033 ("OGP3" read backwards)
//   4           4      n, XML byte count, 1..1000000
//   8           n      XML document (UTF-8, no terminator)
//   8 + n       8      sample rate (double), 48000 without a sample
//   16 + n      4      m, frames per channel (0 without a sample)
//   20 + n      4m     left channel floats, then 4m right channel floats
//
// Everything the reader needs from a block is checked before anything changes, so a refused
// block leaves the processor exactly as it was; an accepted one is repaired until every value is
// one the instrument can play.
#include "core/OrvelProcessor.h"

#include "content/OrvelFiles.h"
#include "core/BoundedXml.h"
#include "engine/SynthDesigner.h"

#include <cstring>
#include <unordered_map>
#include <unordered_set>

namespace
{
constexpr uint32_t stateMagic = 0x4F475033u;
constexpr uint32_t legacyMagic = 0x21324356u; // the framework's own XML-only state
constexpr int maxXmlBytes = 1000000;
constexpr int headerBytes = 8, sampleHeaderBytes = 12;
constexpr int64_t maxStateBytes = headerBytes + (int64_t) maxXmlBytes + sampleHeaderBytes
                                  + 8 * (int64_t) (OrvelProcessor::maximumSampleSeconds * OrvelProcessor::maximumSampleRate);
constexpr int lastPreset = 104, lastFactorySource = 95;
constexpr uint32_t overrideBits = 0x3FFFFFFu;

const char* const rootTag = "OrvelGrain";
const char* const parameterTag = "PARAM";
const char* const learnTag = "MidiLearn";
const char* const outlineTag = "CollisionOutline";
const char* const sceneTags[2] = { "SceneA", "SceneB" };

const char* const cannotSave = "Cannot save project.";
const char* const cannotLoad = "Invalid or incomplete Orvel Grains project.";
const char* const tooLarge = "This file is larger than any Orvel Grains project.";

//==============================================================================
uint32_t readUint32 (const uint8_t* p) noexcept { return juce::ByteOrder::littleEndianInt (p); }
int32_t readInt32 (const uint8_t* p) noexcept { return (int32_t) readUint32 (p); }

double readDouble (const uint8_t* p) noexcept
{
    const auto bits = juce::ByteOrder::littleEndianInt64 (p);
    double value;
    std::memcpy (&value, &bits, sizeof value);
    return value;
}

void writeUint32 (uint8_t* p, uint32_t value) noexcept
{
    value = juce::ByteOrder::swapIfBigEndian (value);
    std::memcpy (p, &value, sizeof value);
}

void writeDouble (uint8_t* p, double value) noexcept
{
    uint64_t bits;
    std::memcpy (&bits, &value, sizeof bits);
    bits = juce::ByteOrder::swapIfBigEndian (bits);
    std::memcpy (p, &bits, sizeof bits);
}

void readFloats (const uint8_t* p, float* destination, int count) noexcept
{
    for (int i = 0; i < count; ++i, p += 4)
    {
        const uint32_t bits = readUint32 (p);
        std::memcpy (destination + i, &bits, sizeof bits);
    }
}

void writeFloats (uint8_t* p, const float* source, int count) noexcept
{
    for (int i = 0; i < count; ++i, p += 4)
    {
        uint32_t bits;
        std::memcpy (&bits, source + i, sizeof bits);
        writeUint32 (p, bits);
    }
}

//==============================================================================
// Tags and ids compare exactly: the framework's own tag tests ignore case.
juce::XmlElement* firstChild (const juce::XmlElement& parent, const char* tag)
{
    for (auto* child : parent.getChildIterator())
        if (child->getTagName() == tag)
            return child;
    return nullptr;
}

void removeChildren (juce::XmlElement& parent, const char* tag)
{
    while (auto* child = firstChild (parent, tag))
        parent.removeChildElement (child, true);
}

// An integer attribute read as the framework reads one (leading digits, optional minus) but
// saturating instead of overflowing.
int64_t integerAttribute (const juce::XmlElement& element, const char* name, int64_t fallback)
{
    if (! element.hasAttribute (name))
        return fallback;
    auto text = element.getStringAttribute (name).getCharPointer().findEndOfWhitespace();
    const bool negative = *text == '-';
    if (negative)
        ++text;
    int64_t value = 0;
    for (; *text >= '0' && *text <= '9'; ++text)
        value = juce::jmin<int64_t> (value * 10 + (int64_t) (*text - '0'), (int64_t) 1 << 40);
    return negative ? -value : value;
}

// NaN when the attribute is missing: callers treat that like any other non-finite value.
double doubleAttribute (const juce::XmlElement& element, const char* name)
{
    return element.hasAttribute (name) ? element.getDoubleAttribute (name) : std::numeric_limits<double>::quiet_NaN();
}

float clampToRange (double value, const juce::NormalisableRange<float>& range)
{
    return (float) juce::jlimit ((double) range.start, (double) range.end, value);
}

// The parameter entries of a document by id: the first PARAM child with each id.
struct Entries
{
    explicit Entries (juce::XmlElement& root)
    {
        for (auto* child : root.getChildIterator())
            if (child->getTagName() == parameterTag)
                byId.emplace (child->getStringAttribute ("id"), child);
    }

    juce::XmlElement* find (const juce::String& id) const
    {
        const auto found = byId.find (id);
        return found != byId.end() ? found->second : nullptr;
    }

    // The entry's value, `fallback` when there is no entry or no value.
    double value (const juce::String& id, double fallback) const
    {
        auto* entry = find (id);
        return entry != nullptr && entry->hasAttribute ("value") ? entry->getDoubleAttribute ("value") : fallback;
    }

    void set (juce::XmlElement& root, const juce::String& id, double value)
    {
        auto* entry = find (id);
        if (entry == nullptr)
        {
            entry = root.createNewChildElement (parameterTag);
            entry->setAttribute ("id", id);
            byId.emplace (id, entry);
        }
        entry->setAttribute ("value", value);
    }

    std::unordered_map<juce::String, juce::XmlElement*> byId;
};

}

const std::vector<const char*>& OrvelProcessor::idsOlderDocumentsLack()
{
    static const auto ids = []
    {
        std::vector<const char*> list { "customPhrase", "bassPattern", "phraseLength", "wallRepeat" };
        for (int i = 0; i < 8; ++i)
            for (int j = 0; j < 6; ++j)
                list.push_back (indexedId ("phrase", i, j));
        for (int i = 0; i < 64; ++i)
            for (int j = 0; j < 2; ++j)
                list.push_back (indexedId ("wall", i, j));
        for (int i = 0; i < 6; ++i)
            for (int j = 0; j < 4; ++j)
                list.push_back (indexedId ("response", i, j));
        for (auto* id : { "kickTune", "lowTomTune", "midTomTune", "highTomTune", "kickRing", "lowTomRing", "midTomRing",
                          "highTomRing", "drumDrive", "drumWidth", "drumSequencer", "bassVoice", "euclidSteps", "euclidHits",
                          "euclidRotate", "euclidClock" })
            list.push_back (id);
        for (int lane = 0; lane < 4; ++lane)
            for (int step = 0; step < 16; ++step)
                list.push_back (drumStepId (lane, step));
        for (auto* id : { "textureBOn", "textureTypeB", "textureBlend", "textureTrimA", "textureTrimB", "textureToneB",
                          "textureDensityB", "textureMotionB", "noiseB", "noiseColorB", "noisePulseB", "noiseWidthB", "drumsOn",
                          "drumKit", "drumDensity", "drumVariation", "drumSwing", "drumTone", "drumWear", "drumDecay",
                          "drumVolume", "drumPan", "drumSend", "drumMute", "drumSolo", "evolveOn", "evolveRate",
                          "evolveGrains", "evolvePad", "evolveResponse", "evolvePadRate", "evolveGrainWalls",
                          "evolvePadWalls", "evolveAnswer", "evolveBassRate", "evolveBassWalls", "evolveTextureRateA",
                          "evolveTextureRateB", "orbAdsr", "orbDecay", "orbSustain", "orbHold", "kickLevel", "lowTomLevel",
                          "midTomLevel", "highTomLevel", "fxWidth", "fxDrive", "fxTremolo", "fxTremoloRate" })
            list.push_back (id);
        for (const auto& row : layerSendIds)
            for (auto* id : row)
                list.push_back (id);
        for (auto* id : { "phrasePlan", "planAmount", "lockSound", "lockHarmony", "lockMix", "lockRhythm", "reducedMotion",
                          "auditionLevel", "planGrains", "planAsterism", "planPad", "planBass", "planAtmosphere", "planDrums" })
            list.push_back (id);
        for (auto* id : filterHighIds)
            list.push_back (id);
        for (auto* id : filterLowIds)
            list.push_back (id);
        for (auto* id : { "recordAlign", "recordTail", "themeRepeats", "harmonySpread", "harmonyTension", "harmonyRelease",
                          "harmonyCycle", "harmonyVoiceLead", "harmonyGlide" })
            list.push_back (id);
        for (auto* id : harmonyFollowIds)
            list.push_back (id);
        for (int i = 0; i < 6; ++i)
            for (auto* family : { "lfoPhase", "lfoClock", "lfoRestart" })
                list.push_back (indexedId (family, i, 0));
        for (auto* id : mixerTrimIds)
            list.push_back (id);
        list.push_back ("swarm");
        list.push_back ("grainSynthOn");
        for (auto* id : designPreviousIds[0])
            list.push_back (id);
        for (const auto& layer : SynthDesigner::oscIds)
            for (const auto& oscillator : layer)
                for (auto* id : oscillator)
                    list.push_back (id);
        for (const auto& layer : SynthDesigner::motionIds)
            for (auto* id : layer)
                list.push_back (id);
        for (const auto& layer : SynthDesigner::rangeIds)
            for (auto* id : layer)
                list.push_back (id);
        list.push_back ("bassRegister");
        for (const auto& channel : voiceFilterIds)
            for (auto* id : channel)
                list.push_back (id);
        for (auto* id : { "noise", "swarmOrbit", "swarmPull", "swarmDrag", "noiseColor", "noisePulse", "noiseWidth" })
            list.push_back (id);
        for (auto* id : vertexAngleIds)
            list.push_back (id);
        for (auto* id : vertexIds)
            list.push_back (id);
        for (const auto& lfo : lfoIds)
            for (auto* id : lfo)
                list.push_back (id);
        return list;
    }();
    return ids;
}

namespace
{
// Documents from before the bass had its own mixer channel: the bass took the pad's level, pan,
// send, mute and solo.
void migrateBassMixer (juce::XmlElement& root, Entries& entries)
{
    if (root.getBoolAttribute ("bassMixer", false))
        return;

    bool bassSounds = entries.value ("bassLevel", 0.0) > 0.0;
    for (auto* child : root.getChildIterator())
        for (auto* tag : sceneTags)
            if (child->getTagName() == tag && child->getDoubleAttribute ("bassLevel", 0.0) > 0.0)
                bassSounds = true;

    root.setAttribute ("bassMixer", 1);
    if (! bassSounds)
        return;

    const double padVolume = entries.value ("padVolume", 0.0), padPan = entries.value ("padPan", 0.0);
    const double padSend = entries.value ("padSend", 0.6);
    entries.set (root, "bassLevel", entries.value ("bassLevel", 0.0) * padVolume);
    entries.set (root, "bassPan", padPan);
    entries.set (root, "bassSend", padSend);
    entries.set (root, "bassMute", entries.value ("padMute", 0.0));
    entries.set (root, "bassSolo", entries.value ("padSolo", 0.0));

    for (auto* child : root.getChildIterator())
    {
        if (child->getTagName() != sceneTags[0] && child->getTagName() != sceneTags[1])
            continue;
        child->setAttribute ("bassLevel", child->getDoubleAttribute ("bassLevel", 0.0) * child->getDoubleAttribute ("padVolume", padVolume));
        child->setAttribute ("bassPan", child->getDoubleAttribute ("padPan", padPan));
        child->setAttribute ("bassSend", child->getDoubleAttribute ("padSend", padSend));
    }
}

// A value tree has no text nodes; they carry nothing of the state either.
void removeTextElements (juce::XmlElement& element)
{
    for (auto* child = element.getFirstChildElement(); child != nullptr;)
    {
        auto* next = child->getNextElement();
        if (child->isTextElement())
            element.removeChildElement (child, true);
        else
            removeTextElements (*child);
        child = next;
    }
}

// An element may carry an attribute twice. Every reader here takes the first, and so does a value
// tree, but a tree written back keeps the last: only the first stays.
void keepFirstProperties (juce::ValueTree tree)
{
    if (const int count = tree.getNumProperties(); count > 1)
    {
        std::unordered_set<const void*> names; // identifiers are pooled: one address per name
        std::vector<std::pair<juce::Identifier, juce::var>> first;
        for (int i = 0; i < count; ++i)
        {
            const auto name = tree.getPropertyName (i);
            if (names.insert (name.getCharPointer().getAddress()).second)
                first.emplace_back (name, tree.getProperty (name));
        }
        if ((int) first.size() < count)
        {
            tree.removeAllProperties (nullptr);
            for (const auto& [name, value] : first)
                tree.setProperty (name, value, nullptr);
        }
    }
    for (auto child : tree)
        keepFirstProperties (child);
}
}

//==============================================================================
// Writing.
std::unique_ptr<juce::XmlElement> OrvelProcessor::stateXml (const SampleAsset* sample)
{
    auto root = parameters.copyState().createXml();
    root->setAttribute ("bassMixer", 1);

    // A controller value not yet forwarded is what the listener hears: save it.
    const auto midi = midiPending();
    removeChildren (*root, learnTag);
    auto* learn = root->createNewChildElement (learnTag);
    for (int i = 0; i < numMidiTargets; ++i)
    {
        if (const int code = midiMappings[i].load(); code >= 0)
            learn->setAttribute (midiTargets[i], code);
        if (midi.value[i] >= 0)
            for (auto* child : root->getChildIterator())
                if (child->getStringAttribute ("id") == midiTargets[i])
                    child->setAttribute ("value", (double) midi.plain[i]);
    }

    removeChildren (*root, sceneTags[0]);
    removeChildren (*root, sceneTags[1]);
    removeChildren (*root, outlineTag);

    AsterismEngine::Outline outline;
    float scenes[2][numSceneControls];
    bool hasScene[2];
    {
        const juce::SpinLock::ScopedLockType lock (sceneLock);
        outline = customOutline;
        std::copy (std::begin (sceneA), std::end (sceneA), scenes[0]);
        std::copy (std::begin (sceneB), std::end (sceneB), scenes[1]);
        hasScene[0] = hasSceneA.load();
        hasScene[1] = hasSceneB.load();
        // The audio thread's rule, asked now; an inactive morph holds no overrides.
        const bool active = sceneMorphActive (hasScene[0], hasScene[1]);
        root->setAttribute ("sceneLevelOverrides", (int) heldSceneOverrides (active, morphPosition (midi), midi));
    }

    if (outline.count > 0)
        root->addChildElement (outlineXml (outline).release());
    for (int s = 0; s < 2; ++s)
    {
        if (! hasScene[s])
            continue;
        auto* scene = root->createNewChildElement (sceneTags[s]);
        for (int i = 0; i < numSceneControls; ++i)
            scene->setAttribute (sceneControls[i], (double) scenes[s][i]);
    }

    root->setAttribute ("sampleName", sample != nullptr ? sample->name : juce::String());
    root->setAttribute ("preset", preset.load());
    root->setAttribute ("factorySource", factorySource.load());
    return root;
}

// Whether the reader would take this sample back.
bool OrvelProcessor::stateFits (const SampleAsset* sample)
{
    if (sample == nullptr)
        return true;
    const double rate = sample->sampleRate;
    return std::isfinite (rate) && rate >= minimumSampleRate && rate <= maximumSampleRate
        && (double) sample->buffer.getNumSamples() <= rate * maximumSampleSeconds;
}

// False, with the block untouched, for a document or sample the reader would refuse.
bool OrvelProcessor::writeStateBlock (const juce::XmlElement& document, const SampleAsset* sample, juce::MemoryBlock& block)
{
    if (! stateFits (sample))
        return false;
    const auto text = document.toString();
    const auto n = text.getNumBytesAsUTF8();
    if (n < 1 || n > (size_t) maxXmlBytes)
        return false;

    const int m = sample != nullptr ? sample->buffer.getNumSamples() : 0;
    const double rate = sample != nullptr ? sample->sampleRate : 48000.0;
    juce::MemoryBlock bytes (headerBytes + n + sampleHeaderBytes + 8 * (size_t) m);
    auto* p = static_cast<uint8_t*> (bytes.getData());
    writeUint32 (p, stateMagic);
    writeUint32 (p + 4, (uint32_t) n);
    std::memcpy (p + headerBytes, text.toRawUTF8(), n);
    p += headerBytes + n;
    writeDouble (p, rate);
    writeUint32 (p + 8, (uint32_t) m);
    if (m > 0)
    {
        writeFloats (p + sampleHeaderBytes, sample->buffer.getReadPointer (0), m);
        writeFloats (p + sampleHeaderBytes + 4 * (size_t) m, sample->buffer.getReadPointer (1), m);
    }
    block.swapWith (bytes);
    return true;
}

void OrvelProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    try
    {
        // A sample the reader would refuse is left out: the host still keeps the rest of the sound.
        auto sample = currentSample();
        if (! stateFits (sample.get()))
            sample = nullptr;
        juce::MemoryBlock bytes;
        if (writeStateBlock (*stateXml (sample.get()), sample.get(), bytes))
        {
            destData.swapWith (bytes);
            return;
        }
    }
    catch (const std::bad_alloc&)
    {
    }
    // Nothing is better than a block that would be refused or half written.
    destData.reset();
}

juce::String OrvelProcessor::saveProject (const juce::File& file)
{
    try
    {
        const auto sample = currentSample();
        juce::MemoryBlock bytes;
        if (! writeStateBlock (*stateXml (sample.get()), sample.get(), bytes)
            || ! OrvelFiles::writeReplacing (file, bytes.getData(), bytes.getSize()))
            return cannotSave;
    }
    catch (const std::bad_alloc&)
    {
        return cannotSave;
    }
    modified = false;
    return {};
}

//==============================================================================
// Reading.
void OrvelProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    restoreState (data, sizeInBytes);
}

juce::String OrvelProcessor::loadProject (const juce::File& file)
{
    if (! OrvelFiles::isRegularFile (file))
        return cannotLoad;
    juce::FileInputStream in (file);
    const auto length = in.getTotalLength();
    if (! in.openedOk() || length < headerBytes)
        return cannotLoad;
    // Refused before anything is read: no valid project is larger than the largest block.
    if (length > maxStateBytes)
        return tooLarge;

    juce::MemoryBlock data;
    try
    {
        data.setSize ((size_t) length);
    }
    catch (const std::bad_alloc&)
    {
        return cannotLoad;
    }
    if (in.read (data.getData(), (int) length) != (int) length)
        return cannotLoad;
    return restoreState (data.getData(), (int) length) ? juce::String() : cannotLoad;
}

bool OrvelProcessor::restoreState (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes < headerBytes)
        return false;
    const auto* bytes = static_cast<const uint8_t*> (data);
    if (readUint32 (bytes) != stateMagic)
        return restoreLegacyState (data, sizeInBytes);

    const int64_t size = sizeInBytes;
    const int32_t n = readInt32 (bytes + 4);
    if (n < 1 || n > maxXmlBytes || size - headerBytes < (int64_t) n + sampleHeaderBytes)
        return false;

    auto root = BoundedXml::parse (juce::String::fromUTF8 (reinterpret_cast<const char*> (bytes + headerBytes), n));
    if (root == nullptr || root->getTagName() != rootTag)
        return false;

    const auto* sampleHeader = bytes + headerBytes + n;
    const double rate = readDouble (sampleHeader);
    const int32_t m = readInt32 (sampleHeader + 8);
    if (! std::isfinite (rate) || m < 0 || rate < minimumSampleRate || rate > maximumSampleRate
        || (double) m > maximumSampleSeconds * rate)
        return false;
    if (size - (headerBytes + n + sampleHeaderBytes) != 8 * (int64_t) m)
        return false;

    // Everything large is allocated before anything changes: running out of memory refuses the
    // block instead of leaving half a restore.
    PreparedSample sample;
    try
    {
        if (m >= minimumSampleFrames)
        {
            juce::AudioBuffer<float> buffer (2, m);
            readFloats (sampleHeader + sampleHeaderBytes, buffer.getWritePointer (0), m);
            readFloats (sampleHeader + sampleHeaderBytes + 4 * (int64_t) m, buffer.getWritePointer (1), m);
            const auto name = root->hasAttribute ("sampleName") ? root->getStringAttribute ("sampleName") : juce::String ("Embedded sample");
            sample = prepareSample (std::move (buffer), rate, name);
        }
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }

    const juce::ScopedValueSetter<bool> restoringNow (restoring, true);
    restoreProjectControls (*root);
    restoreParameters (*root);
    restoreScenes (*root);

    // Later code indexes the preset and source tables with these.
    preset = (int) juce::jlimit<int64_t> (-1, lastPreset, integerAttribute (*root, "preset", -1));
    factorySource = (int) juce::jlimit<int64_t> (-1, lastFactorySource, integerAttribute (*root, "factorySource", -1));

    if (m >= minimumSampleFrames)
        installPrepared (std::move (sample));
    else
        removeSample();

    ++replayCounter;
    return true;
}

// The framework's XML-only state, as older versions wrote it: its magic, the text's length and
// the text. Read through the same bounded parser as every other document.
bool OrvelProcessor::restoreLegacyState (const void* data, int sizeInBytes)
{
    const auto* bytes = static_cast<const uint8_t*> (data);
    if (sizeInBytes <= headerBytes || readUint32 (bytes) != legacyMagic)
        return false;
    const int length = readInt32 (bytes + 4);
    if (length <= 0)
        return false;
    const int textBytes = juce::jmin (sizeInBytes - headerBytes, length);
    if (textBytes > maxXmlBytes)
        return false;
    auto root = BoundedXml::parse (juce::String::fromUTF8 (reinterpret_cast<const char*> (bytes + headerBytes), textBytes));
    if (root == nullptr || root->getTagName() != rootTag)
        return false;

    const juce::ScopedValueSetter<bool> restoringNow (restoring, true);
    restoreProjectControls (*root);
    restoreParameters (*root);
    restoreScenes (*root);
    if (const auto path = root->getStringAttribute ("samplePath"); path.isNotEmpty())
        loadLegacySamplePath (path);
    return true;
}

// The file a legacy state names is outside input too: only an absolute path to a regular file,
// read with the import's own checks. Unlike an import it records no undo step and leaves the
// restored trims and switches alone.
void OrvelProcessor::loadLegacySamplePath (const juce::String& path)
{
    if (! juce::File::isAbsolutePath (path))
        return;
    const juce::File file (path);
    if (! OrvelFiles::isRegularFile (file))
        return;
    try
    {
        juce::AudioBuffer<float> buffer;
        double rate = 0.0;
        if (readSampleFile (file, buffer, rate).isEmpty())
        {
            installSample (std::move (buffer), rate, file.getFileName());
            factorySource = -1;
        }
    }
    catch (const std::bad_alloc&)
    {
        // The current sample stays.
    }
}

void OrvelProcessor::removeSample()
{
    std::vector<float> left, right;
    {
        // The engine's vectors come back here and are freed after the lock is released.
        const juce::SpinLock::ScopedLockType lock (renderLock);
        grainEngine.exchangeSample (left, right, 48000.0);
    }
    // A sample still waiting for the audio thread would otherwise play after all.
    delete pendingSample.exchange (nullptr);
    std::atomic_store (&sampleAsset, std::shared_ptr<const SampleAsset>());
    sampleSeconds = 0.0f;
}

//==============================================================================
void OrvelProcessor::restoreProjectControls (juce::XmlElement& root)
{
    const auto outline = parseOutline (firstChild (root, outlineTag));
    const auto* learn = firstChild (root, learnTag);
    {
        const juce::SpinLock::ScopedLockType lock (sceneLock);
        ++sceneVersion;
        customOutline = outline;
        for (int i = 0; i < numMidiTargets; ++i)
        {
            const auto code = learn != nullptr ? integerAttribute (*learn, midiTargets[i], -1) : -1;
            midiMappings[i] = isValidLearnCode ((int) juce::jlimit<int64_t> (-1, 4096, code)) ? (int) code : -1;
            midiValues[i] = -1;
        }
        clearMidiPickups();
        sceneOverrideMask = 0;
        sceneTakenMask = 0;
        sceneSnapshotValid = false;
        midiLearnTarget = -1;
    }

    // Only PARAM children name parameters, once each: the framework would bind any child with
    // an id and apply the last of several, while the repairs below read the first.
    {
        Entries seen (root);
        for (auto* child = root.getFirstChildElement(); child != nullptr;)
        {
            auto* next = child->getNextElement();
            const auto id = child->getStringAttribute ("id");
            const bool namesParameter = child->hasAttribute ("id") && parameterTable.indexOf (id.toRawUTF8()) >= 0;
            if (namesParameter && (child->getTagName() != parameterTag || seen.find (id) != child))
                root.removeChildElement (child, true);
            child = next;
        }
    }

    Entries entries (root);
    for (auto* id : idsOlderDocumentsLack())
    {
        auto* parameter = parameterTable.parameter (id);
        if (parameter != nullptr && ! std::isfinite (entries.value (id, std::numeric_limits<double>::quiet_NaN())))
            entries.set (root, id, parameter->convertFrom0to1 (parameter->getDefaultValue()));
    }
    queuedPhraseStep = -1;

    migrateBassMixer (root, entries);

    // Every parameter the document names gets a value it can hold: a missing, non-finite ("nan"
    // and "inf" read as numbers) or out-of-range one takes the default. A value a rounding step
    // outside the range is the framework's to clamp. A kept value is written back as the number
    // read: the framework keeps a value's text as it came and writes it out again, so trailing
    // bytes after the number (say, one that is not UTF-8) would come back as different bytes.
    for (auto& [id, entry] : entries.byId)
    {
        auto* parameter = parameterTable.parameter (id.toRawUTF8());
        if (parameter == nullptr)
            continue;
        const auto& range = parameter->getNormalisableRange();
        const double value = doubleAttribute (*entry, "value");
        const double tolerance = 1.0e-6 * ((double) range.end - (double) range.start);
        const bool usable = std::isfinite (value) && value >= (double) range.start - tolerance && value <= (double) range.end + tolerance;
        entry->setAttribute ("value", usable ? value : (double) parameter->convertFrom0to1 (parameter->getDefaultValue()));
    }
}

void OrvelProcessor::restoreParameters (juce::XmlElement& root)
{
    removeTextElements (root);

    // Parameters the document does not name keep their values: the framework would give them
    // their defaults.
    Entries entries (root);
    for (int i = 0; i < parameterTable.size(); ++i)
    {
        auto* parameter = parameterTable.parameter (i);
        if (entries.find (parameter->paramID) == nullptr)
            entries.set (root, parameter->paramID, parameterTable.raw (i)->load());
    }
    auto tree = juce::ValueTree::fromXml (root);
    keepFirstProperties (tree);
    parameters.replaceState (tree);
}

void OrvelProcessor::restoreScenes (const juce::XmlElement& root)
{
    const juce::SpinLock::ScopedLockType lock (sceneLock);
    ++sceneVersion;
    sceneOverrideMask = 0;
    sceneTakenMask = 0;
    sceneSnapshotValid = false;
    sceneOverrideMask = (uint32_t) integerAttribute (root, "sceneLevelOverrides", 0) & overrideBits;

    for (int s = 0; s < 2; ++s)
    {
        const auto* stored = firstChild (root, sceneTags[s]);
        (s == 0 ? hasSceneA : hasSceneB) = stored != nullptr;
        if (stored == nullptr)
            continue;
        float* scene = s == 0 ? sceneA : sceneB;
        for (int i = 0; i < numSceneControls; ++i)
        {
            // The values just restored stand in for missing or non-finite ones.
            const int index = parameterTable.indexOf (sceneControls[i]);
            const float current = parameterTable.raw (index)->load();
            const double value = stored->getDoubleAttribute (sceneControls[i], (double) current);
            auto* parameter = parameterTable.parameter (index);
            // Beyond the float range a value would turn infinite on its way into a scene.
            const bool usable = std::isfinite (value) && std::abs (value) <= (double) std::numeric_limits<float>::max();
            scene[i] = usable && parameter != nullptr ? clampToRange (value, parameter->getNormalisableRange()) : current;
        }
    }
}
