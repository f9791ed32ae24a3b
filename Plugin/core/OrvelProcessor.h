// The instrument's processor: owns the parameters, engines, sample, undo history and locks.
#pragma once

#include <JuceHeader.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "content/AmbientPatches.h"
#include "core/ParameterTable.h"
#include "engine/AsterismEngine.h"
#include "engine/BassVoice.h"
#include "engine/BedEngine.h"
#include "engine/GrainEngine.h"
#include "engine/LoFiDrums.h"
#include "engine/Modulation.h"
#include "engine/SpaceReverb.h"
#include "engine/StereoMixer.h"
#include "engine/SynthDesigner.h"
#include "engine/TextureFX.h"
#include "engine/HarmonicMotion.h"
#include "engine/PerformanceRecorder.h"
#include "engine/ZeroedAllocator.h"

// Built per deliverable: the application has the stereo input bus and the "source" parameter.
#ifndef ORVEL_APPLICATION
 #define ORVEL_APPLICATION 0
#endif

class OrvelProcessor : public juce::AudioProcessor,
                       private juce::Timer,
                       private juce::AudioProcessorParameter::Listener
{
public:
    static constexpr bool isApplicationBuild = ORVEL_APPLICATION != 0;
    static constexpr int numSceneControls = 145;
    static constexpr int numSceneEditIds = 26;
    static constexpr int numMidiTargets = 13;
    static constexpr int numModTargets = 83;
    static constexpr int numMixerChannels = 8;
    static constexpr int scopeSize = 512;
    static constexpr int maxGrainPositions = 32;
    static constexpr int maxParticles = 8;

    //==============================================================================
    // Sample hand-off records.
    struct SampleAsset
    {
        juce::AudioBuffer<float> buffer { 2, 0 };
        double sampleRate = 48000.0;
        juce::String name;
        std::array<float, 1024> peaks {};
    };

    struct SampleHandoff
    {
        std::vector<float> left, right;
        double sampleRate = 48000.0;
    };

    // One undo snapshot of the sound.
    struct EditState
    {
        std::vector<float> parameterValues;
        std::shared_ptr<const SampleAsset> sample;
        AsterismEngine::Outline outline;
        std::array<float, numSceneControls> sceneA {}, sceneB {};
        bool hasSceneA = false, hasSceneB = false;
        int factorySource = -1;
        int preset = -1;
    };

    struct Edit
    {
        EditState before, after;
        juce::String label;
    };

    // Opens an edit for its lifetime and closes it on every way out, exceptions included, so a
    // failed operation never leaves the history unable to record.
    class ScopedEdit
    {
    public:
        ScopedEdit (OrvelProcessor& p, const juce::String& label) : processor (p) { processor.beginEdit (label); }
        ~ScopedEdit();
        ScopedEdit (const ScopedEdit&) = delete;
        ScopedEdit& operator= (const ScopedEdit&) = delete;

    private:
        OrvelProcessor& processor;
    };

    //==============================================================================
    OrvelProcessor();
    ~OrvelProcessor() override;

    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;
    double getTailLengthSeconds() const override { return 120.0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    //==============================================================================
    // Parameter ids and layout.
    static juce::AudioProcessorValueTreeState::ParameterLayout layout();
    static const char* indexedId (const char* name, int i, int j);
    static const char* drumStepId (int lane, int step);

    static const char* const lfoIds[6][4];
    static const char* const layerSendIds[7][3];
    static const char* const filterHighIds[8];
    static const char* const filterLowIds[8];
    static const char* const voiceFilterIds[8][5];
    static const char* const voiceFilterNames[8];
    static const char* const mixerTrimIds[8];
    static const char* const mixerVolumeIds[8];
    static const char* const mixerPanIds[8];
    static const char* const mixerMuteIds[8];
    static const char* const mixerSoloIds[8];
    static const char* const mixerSendIds[8];   // the FX return has none (nullptr)
    static const char* const mixerPlanIds[8];   // phrase-plan switches of channels 0..3
    static const float channelGains[8];
    static const char* const harmonyFollowIds[7];
    static const char* const vertexAngleIds[8];   // the drawn shape's adjustable vertices
    static const char* const vertexIds[8];
    static const char* const harmonyLayerNames[7];
    static const char* const drumLevelIds[4];
    static const char* const drumTuneIds[4];
    static const char* const drumRingIds[4];
    static const char* const designPreviousIds[2][6];
    static const char* const planPartIds[6];
    static const char* const midiTargets[numMidiTargets];
    static const char* const midiTargetNames[numMidiTargets];
    static const char* const sceneControls[numSceneControls];
    static const char* const sceneEditIds[numSceneEditIds];
    static const char* const modTargetIds[numModTargets];

    // Surface services.
    void clearSolos();
    juce::String lfoRange (int lfoIndex) const;

    // What a sample may be, for imports and the state format alike.
    static constexpr double minimumSampleRate = 8000.0, maximumSampleRate = 384000.0, maximumSampleSeconds = 120.0;
    static constexpr int minimumSampleFrames = 4;

    // Sample assets (message thread). installSample allocates everything before it changes
    // anything, so a std::bad_alloc leaves the current sample in place.
    void installSample (juce::AudioBuffer<float> buffer, double sampleRate, const juce::String& name);
    // The two halves of installSample: every allocation, then a commit that cannot fail.
    struct PreparedSample
    {
        std::unique_ptr<SampleHandoff> handoff;
        std::shared_ptr<const SampleAsset> asset;
    };
    PreparedSample prepareSample (juce::AudioBuffer<float> buffer, double sampleRate, const juce::String& name);
    void installPrepared (PreparedSample prepared) noexcept;
    juce::String readSampleFile (const juce::File& file, juce::AudioBuffer<float>& buffer, double& sampleRate);
    juce::String loadSample (const juce::File& file);
    juce::String exportSample (const juce::File& target, bool trimmed, bool floatFormat) const;
    juce::String sampleName() const;
    void loadFactorySample (int index);
    std::shared_ptr<const SampleAsset> currentSample() const { return std::atomic_load (&sampleAsset); }

    // Designer voices (message thread): one layer's voice with its channel filter, a layer's
    // switch between its designer and the type it had, and the dark-synth dressing of all six
    // layers (inside the caller's edit). Layers 0..5; any other layer does nothing.
    void applyDesignerVoice (int layer, int patch, int variant);
    void enableDesigner (int layer, bool on);
    void applyDarkSynthPatch (int presetIndex, int patch);

    // Dice (message thread), each one undo step. rollPerformance returns the rolled style's name.
    juce::String rollPerformance();
    int lastDiceStyle = -1;   // never the same performance style twice in a row
    // makeVariation nudges seventeen controls and rolls a new seed.
    void makeVariation();
    uint64_t variationCount = 0;   // never reset: each variation differs, whatever the seed
    // rollAmbientPatch writes a whole ambient patch rolled from `seed` (0: from the system
    // generator) as a preset is written, keeps the transport, and returns its status text.
    juce::String rollAmbientPatch (uint32_t seed);

    // Collision outline (message thread). collisionOutline is the custom outline, or the octagon
    // of the eight adjustable vertices when none is set.
    AsterismEngine::Outline collisionOutline() const;
    bool setCollisionOutline (AsterismEngine::Outline outline);
    static std::unique_ptr<juce::XmlElement> outlineXml (const AsterismEngine::Outline& outline);
    static AsterismEngine::Outline parseOutline (const juce::XmlElement* element);

    // Undo and redo (message thread).
    static constexpr size_t undoLimit = 40;
    EditState editState() const;
    static bool sameSound (const EditState& a, const EditState& b);
    void beginEdit (const juce::String& label);
    void endEdit();
    void undo();
    void redo();
    void restoreEdit (const EditState& snapshot);

    // Audition (message thread): while one is pending, edits record no steps.
    void beginPreview();
    void keepPreview();
    void revertPreview();

    // Part locks and kept preferences (message thread, inside the caller's open edit).
    bool lockApplies (const juce::String& parameterId, int group) const;
    void restoreLocked (const EditState& previous);
    void retainPatchPreferences (const EditState& previous, bool keepPlaying);

    // Factory presets and ambient patches (message thread). applyPreset is one undo step
    // "Load preset"; the others run inside the caller's open edit.
    void applyPreset (int presetIndex);
    void resetPatch();
    void applyAmbientRecipe (const AmbientPatches::Recipe& recipe, int recipeIndex);
    void makeAmbientScenes();

    // State and project files: one block of bytes, an XML document followed by the sample.
    // Refused input changes nothing.
    bool restoreState (const void* data, int sizeInBytes);
    juce::String saveProject (const juce::File& file);
    juce::String loadProject (const juce::File& file);
    // Ids that documents from before these parameters existed lack: a restore gives them defaults.
    static const std::vector<const char*>& idsOlderDocumentsLack();

    // Scenes A and B (message thread): scene index 0 is A, 1 is B.
    void captureScene (int scene);
    void recallScene (int scene);
    void takeSceneControl (const juce::String& parameterId);
    float sceneValueForUI (const juce::String& parameterId) const;

    // MIDI learn: a learn code is controller + 128 x channel (0..15).
    static int midiTargetIndex (const juce::String& parameterId);
    static bool isValidLearnCode (int code) noexcept;
    void clearMidiMapping (int target);
    // Takes (message thread). The record buttons of the editor and of the surface share
    // pressRecord: it queues the stop of a recording take, else starts a new one.
    enum class RecordResult { stopQueued, started, unavailable };
    RecordResult pressRecord();
    // The same press, answered in the caller's own words.
    struct RecordTexts
    {
        juce::String stopQueued, started, unavailable;
    };
    juce::String pressRecord (const RecordTexts& texts);
    void clearTake();
    juce::String exportTake (const juce::File& destination);

    // Resample capture (message thread): up to 60 s of the output or the input, installed as
    // the grains' source in one undo step.
    bool startResample (bool fromOutput);
    juce::String finishRecording();

    // Waveform preview (message thread): plays a user waveform file or a factory source over
    // the output without touching the sample, the parameters or the undo history. Empty text on
    // success; on failure the player is left as it was.
    juce::String startWaveformPreview (const juce::File& file);
    juce::String previewFactorySource (int index);
    void stopWaveformPreview();

    // The take's note ring (audio thread, loop step L20); nothing is kept unless a take writes.
    // The collision instrument reports each note event of the sample.
    void recordCollisionNote (int note, float velocity) noexcept
    {
        if (block.takeActive)
            recorder.pushNote (0, note, velocity);
    }
    // The bass reports once per sample: its level before the envelope, the note it plays (-1
    // for none or for one that cannot sound in its range), and whether a pattern step NOTE or
    // ACCENT began, or a pulse accent struck, on this sample.
    void recordBassSample (float level, int note, bool restrike) noexcept;

    //==============================================================================
    juce::AudioProcessorValueTreeState parameters;
    // Every id resolved once to its parameter and raw value; declared after the tree it reads.
    ParameterTable parameterTable { parameters };
    juce::AudioFormatManager formatManager;
    PerformanceRecorder recorder;

    std::shared_ptr<const SampleAsset> sampleAsset; // atomic load/store only
    std::atomic<SampleHandoff*> pendingSample { nullptr };
    std::atomic<SampleHandoff*> retiredSample { nullptr };
    std::atomic<float> sampleSeconds { 0.0f };

    bool modified = false;
    std::vector<Edit> undoStack, redoStack;
    EditState editBefore;
    juce::String editLabel;
    int editDepth = 0;
    bool restoring = false;

    std::unique_ptr<EditState> previewBase;
    bool previewWasModified = false;
    std::atomic<bool> previewing { false };
    std::atomic<bool> previewPlaying { false };
    // The preview player: previewLock guards the buffer, its rate and the read position. The
    // message thread holds it only to swap buffers; the audio callback only tries it.
    juce::AudioBuffer<float> previewBuffer { 2, 0 };
    double previewSourceRate = 48000.0;
    double previewPosition = 0.0;
    juce::SpinLock previewLock;

    AsterismEngine::Outline customOutline, audioOutline;
    float sceneA[numSceneControls] {}, sceneB[numSceneControls] {};
    float audioSceneA[numSceneControls] {}, audioSceneB[numSceneControls] {};
    std::atomic<bool> hasSceneA { false }, hasSceneB { false };
    bool audioHasSceneA = false, audioHasSceneB = false;
    // Written by the audio thread, read by the state writer: atomics keep that defined.
    std::atomic<float> sceneEditSnapshot[numSceneEditIds] {};
    std::atomic<uint32_t> sceneOverrideMask { 0 }, sceneTakenMask { 0 };
    std::atomic<bool> sceneSnapshotValid { false };
    // Moved by every write of the scenes, their flags or the custom outline (under sceneLock):
    // the callback copies them again only when it moved.
    std::atomic<uint32_t> sceneVersion { 0 };
    std::atomic<float> lastMorph { 0.0f };
    std::atomic<bool> lastSceneOn { false };
    std::atomic<float> morphDisplay[6] {};

    std::atomic<int> midiLearnTarget { -1 };
    std::atomic<int> midiMappings[numMidiTargets];
    std::atomic<int> midiValues[numMidiTargets];
    std::atomic<bool> midiPickup[numMidiTargets];
    juce::RangedAudioParameter* midiTargetParameters[numMidiTargets] {};

    std::atomic<int> factorySource { -1 }, preset { -1 };

    std::atomic<bool> audioReady { false }, resampling { false }, resampleOutput { false };
    std::atomic<bool> takeRecording { false }, takeStartPending { false }, takeStopQueued { false },
                      takeFinishRequested { false };
    std::atomic<int64_t> takeTailRemaining { -1 };
    std::atomic<uint64_t> takeFrames { 0 };
    // The bass note last written to the take's note ring: the audio thread's, reset by a take's start.
    std::atomic<int> takeBassNote { -1 };

    juce::SpinLock renderLock, sceneLock;

    //==============================================================================
    // Published interface state (written by the audio callback, polled by the interface).
    std::atomic<double> currentSampleRate { 48000.0 };
    std::atomic<int> currentBlockSize { 0 };
    std::atomic<float> cpuLoad { 0.0f };
    std::atomic<float> currentTempo { 72.0f };
    std::atomic<double> beatPosition { 0.0 };
    std::atomic<uint64_t> replayCounter { 1 };
    Modulation::Readout lfoValues[6];
    Modulation::Readout routeValues[6];
    std::atomic<int> planPart { -1 };
    std::atomic<float> planProgress { 0.0f };
    std::atomic<int> chordStep { 0 }, chordDegree { 0 };
    std::atomic<int> layerRoots[7] {};
    std::atomic<int> transitionsWaiting { 0 };
    std::atomic<int> grainTargetNote { 0 };
    std::atomic<int> padVoicing { -1 };
    std::atomic<float> grainEnergy { 0.0f }, padEnergy { 0.0f };
    std::atomic<int> atmosphereNotes[2] { { -1 }, { 0 } };
    std::atomic<int> queuedPhraseStep { -1 };
    std::atomic<float> playhead { 0.45f };
    std::atomic<float> effectiveTrimStart { 0.0f }, effectiveTrimEnd { 1.0f };
    std::atomic<float> playbackSpeed { 1.0f };
    std::atomic<int> activeGrains { 0 };
    std::atomic<float> grainPositions[maxGrainPositions] {};
    std::atomic<float> scrubTarget { -1.0f };
    std::atomic<bool> brake { false };
    std::atomic<float> wallAngle { 0.0f };
    std::atomic<uint64_t> noteCount { 0 }, bounceCount { 0 };
    std::atomic<int> asterismVoices { 0 };
    std::atomic<int> lastNote { -1 };
    std::atomic<float> particleX[maxParticles] {}, particleY[maxParticles] {}, particleEnergy[maxParticles] {};
    std::atomic<int> drumStep { -1 }, drumHits { 0 };
    std::atomic<float> outputPeakLeft { 0.0f }, outputPeakRight { 0.0f }, inputPeak { 0.0f };
    std::atomic<float> channelPeaks[numMixerChannels] {}, channelRms[numMixerChannels] {},
                       channelPeakHolds[numMixerChannels] {};
    std::atomic<uint64_t> capturePosition { 0 };

    // Scope ring: written per sample by the audio thread, read by the interface; relaxed atomics
    // keep the race defined at no cost.
    std::atomic<float> scope[scopeSize] {};
    uint64_t scopeIndex = 0;

    // Audio-thread state.
    double preparedSampleRate = 48000.0;
    double clockBeats = 0.0;
    // Double precision: as floats these stop advancing after minutes of play.
    double roamPhase = 0.0, roamClock = 0.0;
    uint64_t appliedReplayCounter = 0;
    int appliedSeed = 0;
    bool grainHeld[128] {};
    uint16_t grainHeldChannels[128] {};  // per note, bit c - 1: held from MIDI channel c
    bool grainAnyHeld = false;
    float grainPositionScratch[maxGrainPositions] {};
    float grainTranspose = 0.0f;
    float grainVelocity = 1.0f;
    float playbackSpeedValue = 1.0f, playbackSpeedCoefficient = 0.0f;

    // LFOs, response routes and the block's offsets; the parameter index of each moved destination.
    Modulation modulation;
    int modulatedIndices[Modulation::maxActive] {};
    // The same destinations as bits by parameter index (an index past the bits is always looked
    // up), and whether every effective value is the raw value this block (no scene morph, no
    // pending controller value): a read of any other parameter is then its raw value.
    static constexpr int modulatedBitWords = 32;
    uint64_t modulatedBits[modulatedBitWords] {};
    bool rawEffective = false;

    // Lo-fi drums and the bass voice (audio thread).
    LoFiDrums drums;
    LoFiDrums::Output drumOutput;
    int drumTuningDegree = -1, drumTuningNote = 24;  // the drum layer's degree and its root, 24..35
    bool drumsIdle = false;
    int drumSamplesLeft = 0;  // samples of the block the drums have still to give
    BassVoice bass;
    bool bassAudible = true;  // the bass channel can be heard this block
    // A generated bass whose timbre, accent and fade have landed: while its note inputs hold,
    // a sample only steps its glide, phase and envelope, and gives the sound at them. `ready`
    // after a steady sample, `now` for the sample being rendered; `sounding` where it may be
    // heard (else it gives exact zeros).
    struct BassRest
    {
        bool ready = false, now = false, sounding = false;
        int degree = 0, role = 0;
        bool fifth = false;
        double untilBeat = 0.0;  // the next pattern slot's start
        // The generated note's inputs at the last two samples: a third with the same ones
        // changes nothing. Forgotten at every block's start.
        bool noteRepeated = false;
        int64_t noteSlot = -1;
        int noteDegree = 0, noteRole = 0;
        bool noteFifth = false;
        // The range and timbre as last handed to the voice: the parameter write count they were
        // read at (none while reads are not the raw values), and the note and target pitch the
        // range left. Handed again, the same values would leave the voice as it is.
        uint64_t rangeWrites = ~uint64_t {};
        int rangeNote = 0;
        float rangeTarget = 0.0f;
        // The held run of blocks (see CallbackCache::heldSince) the range was last handed in:
        // within it every read the stage takes is as it was.
        uint64_t rangeHeldSince = ~uint64_t {};
        // The pattern as last handed to the voice: handed again, the same leaves it as it is.
        bool patternKnown = false, patternOn = false;
        int patternSteps[BassVoice::patternSlots] {}, patternIntervals[BassVoice::patternSlots] {};
        uint64_t patternWrites = ~uint64_t {};
        // The MIDI channel as read at this parameter write count.
        uint64_t channelWrites = ~uint64_t {};
        int channel = 0;
        // The phrase plan's last-bar silence as the last block's set-up found it: a block that
        // finds it moved runs its first sample in full.
        bool planSilent = false;
        // A sounding rest worked out ahead within the block: its samples [aheadRead, aheadCount)
        // are handed out one a sample while the rest holds. The voice, its presence fade and its
        // designer run stand as after the last of them; where they stood before the first is
        // kept, so that a sample that ends the rest finds them as the samples taken left them.
        static constexpr int aheadMax = 64;
        float aheadLeft[aheadMax] {}, aheadRight[aheadMax] {};
        int aheadRead = 0, aheadCount = 0, startSample = 0;
        float startPhase = 0.0f, startEnvelope = 0.0f, startOnSmooth = 0.0f;
        bool startSteady = false;
        int startRunPosition = 0, startRunNext = -1, startRunLastSample = -2;
    } bassRest;

    // Whether an evolution wall selection ("evolveGrainWalls" and its kin) takes wall `wall`.
    static bool evolutionWallSelected (int selection, int wall);

    // Harmony: one tracker per harmony layer (grains, Asterism, pad, bass, atmosphere A, B, drums).
    static constexpr int numHarmonyLayers = 7;
    struct LayerTracker
    {
        bool active = false;
        int current = 0, pending = 0, mode = 0;
        int64_t slot = 0;
        double readyBeat = 0.0, lastBeat = 0.0, lastDelay = 0.0;
    };
    LayerTracker layerTrackers[numHarmonyLayers];
    int queueBar = -1;
    int phraseOffset = 0;

    HarmonicMotion grainMotion, padMotion, bassMotion;
    float grainEnergySmooth = 0.0f, padEnergySmooth = 0.0f, energyCoefficient = 0.0f;
    // One step of both energies toward their targets (inline: the glue's quiet stretch takes one
    // a sample).
    void followEnergies (float grain, float pad) noexcept
    {
        grainEnergySmooth += (grain - grainEnergySmooth) * energyCoefficient;
        padEnergySmooth += (pad - padEnergySmooth) * energyCoefficient;
    }
    bool lastEvolveActive = false;
    int lastGrainWalls = 0, lastPadWalls = 0;
    bool lastBassEvolve = false;
    int lastBassWalls = 1;

    // What the bed engines are handed (pad chord and voicing; atmosphere A and B textures).
    struct PadChord { int chordDegree = 0, inversion = 0, voicing = 0; };
    struct TextureChord { int textureDegree = -1, textureChordTone = 0; float textureEvolveValue = 1.0f; };
    PadChord padChord;
    TextureChord textureChords[2];

    // The harmony of the current block and sample (audio thread only).
    struct HarmonyBlock
    {
        int planPart = 0;
        float planFactor = 1.0f, planProgress = 0.0f, planAmount = 0.0f, planReduction = 0.0f;
        bool planLastBar = false;
        bool evolutionOn = false, evolutionActive = false;
        int modes[numHarmonyLayers] {};
        double spread = 0.0;
        double slotLength[numHarmonyLayers] {}, slotInverse[numHarmonyLayers] {};
        bool customPhrase = false;
        int phraseLength = 1, phraseTotalBars = 1;
        int phrase[8][6] {};
        int progression = 0, barsPerChord = 4;
        int grainExponent = 0, padExponent = 0, bassRate = 0;
        int grainWalls = 0, padWalls = 0, bassWalls = 1;
        float evolveGrains = 0.0f, evolvePad = 0.0f, evolveResponse = 0.0f;
        bool bassEvolutionActive = false, evolveAnswer = false, harmonic = false;
        int root = 0, scale = 0, seed = 0, textureRateA = 0, textureRateB = 0;
        bool atmosphereBOn = false;
        float pitch = 0.0f, sampleNote = 60.0f;
        int64_t textureSlot[2] { -1, -1 };
        bool firstSample = true;

        // The chord step and the trackers change only at bar, slot and ready beats: between
        // them a sample leaves everything as it is. Each block starts without such a span.
        double chordQuietFrom = 0.0, chordQuietUntil = -1.0;
        double trackersQuietUntil = -1.0;
        double trackersLastBeat = 0.0;   // every tracker's lastBeat, kept here between events
        int trackersChord = -1;

        // The grains' harmonic offset in semitones for one grain step and chord degree.
        int grainOffsetStep = -1, grainOffsetDegree = -1, grainOffset = 0;

        // Clock positions through which every running motion's tick returns at once: the
        // evolution's choices hold and only its energies move. Each block starts without one.
        double evolutionQuietFrom = 0.0, evolutionQuietUntil = -1.0;

        // The key the drums' tuning note was found in.
        int drumRoot = -1, drumScale = -1;
    };
    struct HarmonyNow
    {
        int step = 0, degree = 0, inversion = 0, bassRole = 0;
        int waiting = 0;
        int grainStep = 0, padVoicingLevel = 0;
        float grainPitch = 0.0f;
        bool bassFifth = false;
        bool textureStepped[2] {};
    };
    HarmonyBlock harmonyBlock;
    // The pad's level under the evolution's pad energy (1 where the pad does not evolve).
    float padEvolutionGain() const noexcept { return (padEnergySmooth - 0.52f) * harmonyBlock.evolvePad * 0.9f + 1.0f; }
    HarmonyNow harmonyNow;

    // The glue's quiet stretch (audio thread): after a full glue sample, the clock beat before
    // which the chord step, the trackers, the atmosphere clocks and the collision rhythm's step
    // cannot move; samples short of it take only the steps that move every sample. Forgotten at
    // every block's start.
    struct GlueQuiet
    {
        bool on = false;
        double until = 0.0;
        int padVoicingLevel = 0;  // the pad's voicing the bed was last handed
        // What the grains' pitch and gate were last worked out from (notes move them mid-block).
        float grainTranspose = 0.0f, grainVelocity = 0.0f;
        bool grainAnyHeld = false;
        int grainStep = 0;
        // What the evolution's step does at every sample of the stretch, decided with it: work
        // itself out, nothing (off, with its energies and choices at rest), or only move the
        // energies toward the motions' intensities (quiet through the stretch) or toward 0 (off).
        enum class Evolution : uint8_t { full, rests, follows, fades };
        Evolution evolution = Evolution::full;
    };
    GlueQuiet glueQuiet;
    void findGlueQuiet();
    void noteGrainInputs();
    // Decides glueQuiet.evolution for a stretch whose samples lie at or after `beat`.
    void noteEvolutionThroughQuiet (double beat) noexcept;

    // Collision instrument (audio thread). The wall parameters are resolved once: the block reads
    // 128 of them.
    AsterismEngine asterismEngine;
    AsterismEngine::Settings asterismSettings;
    struct AsterismBlock
    {
        double stepsPerBeat = 0.25;
        int64_t lastStep = 0;             // rhythm step of the previous sample
        int euclidSteps = 1, euclidHits = 0, euclidRotation = 0;
        // Samples since the field was last published to the editor.
        int unpublished = 0;
        // The scene version the settings' outline was last matched against the drawn one at:
        // the drawn copy only changes with it.
        uint32_t outlineVersion = ~0u;
        // Samples worked out ahead within the block where the engine's quiet run and the impact
        // voices' rows both serve: [spanRead, spanCount) are still to be handed out. The engine
        // and the impact pool already stand as after the last of them.
        float spanLeft[AsterismEngine::maxRun] {}, spanRight[AsterismEngine::maxRun] {};
        int spanRead = 0, spanCount = 0;
    };
    AsterismBlock asterismBlock;
    const std::atomic<float>* wallValues[AsterismEngine::maxWalls][2] {};

    // Synth designer (audio thread): one runtime per layer (grains, Asterism, pad, bass,
    // atmosphere A, B); voices 0..2 play the pad's chord notes, 3 atmosphere A, 4 atmosphere B,
    // 5 the bass; the Asterism's notes play in the impact pool.
    SynthDesigner::Runtime designerRuntimes[SynthDesigner::numLayers];
    SynthDesigner::Voice designerVoices[6];
    float designerVoiceLevels[6][SynthDesigner::levelFields] {};  // their level choices (Voice::render)
    SynthDesigner::Impacts impacts;
    float designerAtmosphereFrequencies[2] { 65.406f, 65.406f };  // the last pitch each atmosphere voice played
    // The block's sample the loop renders (designerRuntimeSample counts it), and the runs of the
    // pad's notes, each atmosphere's voice and the bass voice, rendered ahead while they hold.
    int designerSample = -1;
    SynthDesigner::HeldRun designerHeldRuns[4];
    // The runtimes not at rest after the block's configuration: only these advance per sample.
    int designerAwake[SynthDesigner::numLayers] {};
    int numDesignerAwake = 0;

    // One designer layer's settings from the raw parameter values (also the editor's drawing).
    SynthDesigner::Settings designerSettings (int layer) const;
    bool designerLayerEnabled (int layer) const;

    // Granular layer (audio thread).
    GrainEngine grainEngine;
    GrainEngine::Settings grainSettings;
    float grainDensityBase = 0.0f;
    float grainPosition = 0.45f, grainPositionCoefficient = 0.0f;
    // "mix" as the mixer stage uses it: glides 40 ms toward the modulated value.
    float inputMix = 1.0f, inputMixCoefficient = 0.0f;
    float grainScrubPoint = 0.0f;
    bool scrubbing = false, wasScrubbing = false;
    struct GrainBlock
    {
        float roamSpeed = 0.0f, elastic = 0.0f, hold = 0.0f, roamRange = 0.0f, wander = 0.0f;
        float chaos = 0.0f, jump = 0.0f, position = 0.45f, drift = 0.0f, energyWeight = 0.0f;
        int roamMode = 0;
        bool roamOn = false, grainOn = true, drone = true;
        // The roam step for the tape speed it was worked out at (the speed holds once landed).
        // Forgotten when the grain settings are read afresh.
        float incrementSpeed = -1.0f;
        double increment = 0.0;
        // The jump offset for the jump clock's step it was worked out at (-1: none yet).
        double jumpStep = -1.0;
        float jumpOffset = 0.0f;
        // The input mix's target as read at this parameter write count (none while reads are
        // not the raw values).
        uint64_t mixWrites = ~uint64_t {};
        float mixTarget = 0.0f;
        // The position with roam and wander added, worked out ahead for the samples to come
        // while the roam step holds: entry k for the clock and phase the entry keeps, which the
        // sample's own steps must reach. Forgotten at every block's start.
        static constexpr int motionAhead = 128;
        alignas (32) double motionClock[motionAhead] {}, motionPhase[motionAhead] {};
        alignas (32) float motion[motionAhead] {};
        int motionAt = 0, motionCount = 0;
        bool motionGlided = false;  // the entries are the glided read positions (no jump, no evolution pull)
    };
    GrainBlock grainBlock;

    // Bed layers (audio thread): the pad engine also plays atmosphere A; the atmosphere-B engine
    // never renders its pad. Each gets its block record at the first sample of every block and
    // again whenever its chord changes.
    BedEngine padEngine, atmosphereBEngine;
    BedEngine::Settings padBedSettings, atmosphereBSettings;
    struct Smoother { float value = 0.0f, coefficient = 0.0f; };
    // One per designer layer (grains, Asterism, pad, bass, atmosphere A, B): whether the layer
    // plays a note; the atmospheres' fade a pitched texture that has none. The bass voice keeps
    // its own fade, so entry 3 stays at rest.
    Smoother notePresence[6];
    Smoother textureBlendSmooth, textureTrimASmooth, textureTrimBSmooth;
    struct BedBlock
    {
        bool atmosphereBOn = false;
        float blendTarget = 0.0f, trimATarget = 1.0f, trimBTarget = 1.0f;
        // The blend and both trims have landed (a step no longer moves them): their gains hold.
        bool blendHeld = false;
        float blendA = 1.0f, blendB = 0.0f;  // the held blend's equal-power gains
        float blendGainsAt = -1.0f;          // the blend those gains were worked out for
        // The pad closed and atmosphere B out for the whole block: a sample whose texture A
        // sleeps closed gives silence and moves only the clocks it would move.
        bool mayRest = false;
        // A stretch in which everything the bed reads stands rendered or held: its samples are
        // handed out on a straight path (BedStage.cpp).
        static constexpr int maxAhead = 64;
        int aheadAt = 0, aheadLength = 0;
        int aheadSample = 0;            // the designer sample the next hand-out is for
        int aheadRuns = 0;              // the designer held runs the stretch reads (bit r: run r)
        bool aheadPadSilent = false;    // the pad's mixer channel as the stretch found it
        // The stretch's samples where they were rendered at once (aheadRendered of them, else
        // none): pad left, right, atmosphere left, right.
        alignas (32) float aheadOutput[4][maxAhead] {};
        int aheadRendered = 0;
        // What bedSample's hand-out reads: the pad's mixer channel, and the stretch's flag for
        // atmosphere B's engine counting its samples too.
        static constexpr int padChannel = 2, aheadWithB = 1 << 6;
        // The pad unheard and the textures asleep for the whole block: each sample gives
        // silence and moves only the pad's gate and the clocks a tick would move.
        bool quiet = false;
    };
    BedBlock bedBlock;
    // Works out and hands out the bed's stretches (BedStage.cpp).
    struct BedStretch;
    // The bed and the bass at an exact rest through a block that brings them nothing new (no
    // parameter moved, the clock stands, no bass MIDI): each of its samples gives silence and
    // moves only what the matching call moves, all samples at once. Asked before the block.
    bool bedRestsThroughBlock() const noexcept;
    void bedRestBlock (int numSamples) noexcept;
    bool bassRestsThroughBlock() const noexcept;
    void bassRestBlock (int numSamples) noexcept;

    // Texture effects: the grain insert, the space-send chain and the delay/shimmer-send chain.
    TextureFX grainFx { TextureFX::Role::insert };
    TextureFX spaceSendFx { TextureFX::Role::send };
    TextureFX delaySendFx { TextureFX::Role::send };
    SpaceReverb spaceReverb;
    // Set once any layer send (or delay/shimmer send) is above 0; cleared only by preparation.
    bool sendsActive = false, echoSendsActive = false;
    struct ReturnEffects { float width = 1.0f, drive = 0.0f, tremolo = 0.0f, tremoloRate = 0.0f; };
    ReturnEffects returnEffects;

    StereoMixer mixer;
    StereoMixer::Channel mixerChannels[StereoMixer::numChannels];
    float channelMeanSquares[numMixerChannels] {};
    StereoMixer::Stereo takeStems[StereoMixer::numChannels] {}; // the current sample's stems while a take records

    // The mixer and everything after it (sends, reverb, return, master, output, capture, scope)
    // run over stretches of samples: the sample loop leaves each sample's sources here and the
    // mix stage takes them strip by strip and unit by unit. Sized in preparation; a longer host
    // block goes through in stretches. A sample that must mix at once (a take writes, or a
    // channel's silence may turn while a layer asks for it) first mixes the stretch before it.
    struct MixQueue
    {
        std::vector<float> lanes;   // `numLanes` lanes of `capacity` samples each
        std::vector<double> clock;  // the clock after each sample's step, for the tremolo
        int capacity = 0;
        int start = 0;              // the output index of the first waiting sample
        int count = 0;              // samples waiting
        bool sampleWise = true;     // this block mixes sample by sample
        int meteredSamples = 0;     // samples the mixer's meters hold, not yet published
        // The first sample of each source side's lane and of each layer send's (set in
        // preparation): a stretch from the queue's start needs no pointers worked out.
        float* sourceLanes[2 * StereoMixer::numSources] {};
        float* sendLanes[6] {};
        // The modulated destinations each channel's record took an offset from, and the block it
        // was last built in: a block in which only offsets moved rebuilds just the channels whose
        // reads moved. Off, every block that moves the mixer rebuilds every channel (the plain
        // form, which tests compare against).
        uint64_t channelTargets[StereoMixer::numChannels][2] {};
        uint64_t channelBuiltAt[StereoMixer::numChannels] {};
        static inline bool rebuildsMovedChannelsOnly = true;
    };
    MixQueue mixQueue;
    struct MixStage;  // the mix stage's loops
    void prepareMixQueue (int maximumBlockSize);
    void beginMixQueue() noexcept;
    // A sample's sources join the queued stretch (inlined in the sample loop); a full queue is mixed.
    [[gnu::always_inline]] void queueMix (const StereoMixer::Stereo (&sources)[StereoMixer::numSources], float* left, float* right, int n)
    {
        auto& q = mixQueue;
        if (q.count == 0)
            q.start = n;
        const int i = q.count;
        static_assert (sizeof (sources) == 2 * StereoMixer::numSources * sizeof (float));
        std::memcpy (q.lanes.data() + (size_t) i * 2 * StereoMixer::numSources, sources, sizeof (sources));
        if (returnEffects.tremolo > 0.0f)
            q.clock[(size_t) i] = clockBeats;
        if (++q.count == q.capacity)
            mixQueued (left, right);
    }
    void mixQueued (float* left, float* right);
    void mixSample (const StereoMixer::Stereo (&sources)[StereoMixer::numSources], float* left, float* right, int n);

    // Master stage (audio thread).
    float masterGain = 0.0f, masterGainCoefficient = 0.0f, masterGainTarget = 0.0f;

    // Resample capture buffers: 60 s at the prepared rate, written only by the audio thread and
    // swapped only under the render lock. Zero pages until a capture starts and makes them resident.
    using CaptureBuffer = std::vector<float, ZeroedAllocator<float>>;
    CaptureBuffer captureLeft, captureRight;

    // Per-block values shared by the block stages and the sample loop (audio thread only).
    struct BlockState
    {
        bool preReadPlaying = false;      // transport pre-read, for the LFO restart
        double preReadPosition = 0.0;
        bool playing = false;             // the block's "playing" flag
        double tempo = 72.0;
        double beatsPerSample = 0.0;
        float speedTarget = 1.0f;         // 0.125 while the brake is held
        bool takeActive = false;          // the block's writing flag: frames go to the take
        int numSamples = 0;
        bool capturing = false, captureOutput = false; // resample switches, read once per block
        float outputPeakLeft = 0.0f, outputPeakRight = 0.0f, inputPeak = 0.0f, impactStrength = 0.0f;
        uint64_t impactsAtSetUp = 0;      // the collision engine's impact counter at the block's set-up
        // No scene morph, pending controller value or modulation this block: every effective and
        // modulated read is the raw value. Decided after the route stage; false before it.
        bool plainReads = false;
        bool modulationHeld = false;      // no LFO or route setting moved since the last block
        bool still = false;               // nothing a block stage reads moved: they were passed over
        bool grainIdle = false;           // grains off and silent: the live ring records the block at once
        bool grainFxRested = false;       // ...and their resting insert took the block's silence at once
        // The mixer, its send effects and the return rest: a silent sample skips them and is
        // counted, and the effects take the counted silence at once before anything else.
        bool mixRests = false;
        int silentMixSamples = 0;
        // The collision engine rests off: its samples give this output, its ticks are skipped.
        bool asterismRests = false;
        StereoSample asterismRestOutput;
        // Stopped with no event left: the clock, harmony, trackers and grain glue see one beat
        // for the rest of the block and have landed, so later samples skip them.
        bool glueRests = false;
        // Samples the block took at once with every part at rest (none: the sample loop ran).
        int restedSamples = 0;
    };
    BlockState block;

    // What the callback keeps between blocks for its own per-block work (audio thread only).
    struct CallbackCache
    {
        int meterSamples = -1;           // the block length and rate the meter decays were worked out for
        double meterRate = 0.0;
        float holdDecay = 1.0f, rmsCoefficient = 0.0f;
        uint32_t sceneVersion = ~0u;     // the scene version the audio copies hold
        int loadSamples = -1;            // the block length and rate the load's scale was worked out for
        double loadRate = 0.0, loadScale = 0.0;
        double cyclesPerSecond = 0.0;    // the cycle counter's rate, measured against the clock
        int64_t calibrationCycles = 0, calibrationTicks = 0;
        int blocksToCalibration = 0;
        uint64_t scopeZeros = 0;         // exact zeros written to the scope ring in a row
        uint64_t sceneEditWrites = ~uint64_t {}; // the write count and pending controller values
        int sceneEditMidi[numMidiTargets] {};    // the scene edit snapshot was last taken at
        bool restedToEnd = false;        // the last block's every part rested to its end
        int grainPositionsShown = 0;     // grain positions published last block before the -1s
        // The moved destinations and their offsets as the last block left them.
        float heldOffsets[Modulation::numTargets] {};
        int heldActive[Modulation::maxActive] {};
        int heldNumActive = 0;
        // The first block of the current run of blocks in which nothing a block stage reads
        // moved from one block to the next (no write, plain reads, no offset or set of moved
        // destinations moved), and the write count that run holds.
        uint64_t heldSince = 0;
        uint64_t heldWrites = ~uint64_t {};
        uint64_t stillBlocks = 0;        // quiet blocks: no write, MIDI or transport move
    };
    CallbackCache callbackCache;

    // What the callback keeps to pass over the block stages in a block where nothing they read
    // moved since the last (AudioCallback.cpp); made in preparation, none before it.
    struct StillBlocks;
    struct StillBlocksRelease
    {
        void operator() (StillBlocks*) const noexcept;
    };
    std::unique_ptr<StillBlocks, StillBlocksRelease> stillBlocks;

    // Block stages whose work follows from the parameters and a few values of the callback's own
    // (the transport, smoothed levels, the plan) run again only when a parameter was written or
    // one of those values moved since their last run, or when a scene morph, a controller or a
    // modulation makes reads differ from the raw values. Skipped, each leaves what its last run
    // left, bit for bit.
    enum SettledStage
    {
        settledGrains, settledAsterism, settledEffects, settledMixer, settledBed, settledDrums,
        settledMaster, settledHarmony, settledEvolution, settledBass, settledLoop, settledLfos,
        settledRoutes, settledDesigner, settledRest, numSettledStages = 24
    };
    struct StageKey
    {
        uint64_t writes = ~uint64_t {};
        double inputs[8] {};
        int numInputs = -1;
        // The block it last ran in, and the moved destinations its reads took an offset from.
        uint64_t ranAt = 0;
        uint64_t readTargets[2] {};
        // The held run (see CallbackCache::heldSince) in which the key was last taken or found
        // settled: within that run only its inputs can move.
        uint64_t heldAt = ~uint64_t {};
    };
    StageKey stageKeys[numSettledStages];
    uint64_t blockWrites = 0;  // the parameter table's write count at this block's start
    // Blocks counted from construction; per destination the block its offset last moved in, and
    // the block the set of moved destinations last changed in. A stage that ran since, and whose
    // reads took no offset that moved, would read every value as it did.
    uint64_t blockCount = 1;
    uint64_t offsetMovedAt[Modulation::numTargets] {};
    uint64_t activeSetMovedAt = 0;
    // Where a modulated read notes the destination it took an offset from: the key of the stage
    // running, or a sink outside a stage.
    mutable uint64_t* readTargets = nullptr;
    mutable uint64_t readTargetSink[2] {};
    Modulation::Lfo lfoSettings[Modulation::numLfos];         // the LFO and route parameters as last read
    Modulation::Route routeSettings[Modulation::numRoutes];
    // True (and the key kept) when stage `stage` must run: the parameters or `inputs` moved.
    // A key kept in the current held run decides by its inputs alone, here at the call.
    bool stageMoved (int stage, std::initializer_list<double> inputs) noexcept
    {
        const auto& key = stageKeys[stage];
        if (key.heldAt == callbackCache.heldSince && key.numInputs == (int) inputs.size())
        {
            uint64_t differing = 0;
            for (size_t i = 0; i < inputs.size(); ++i)
            {
                uint64_t held, now;
                std::memcpy (&held, &key.inputs[i], sizeof (held));
                std::memcpy (&now, inputs.begin() + i, sizeof (now));
                differing |= held ^ now;
            }
            if (differing == 0)
            {
                readTargets = readTargetSink;
                return false;
            }
        }
        return stageMovedInFull (stage, inputs);
    }
    bool stageMovedInFull (int stage, std::initializer_list<double> inputs) noexcept;

    // The three ways the callback reads a parameter (audio thread). The id must last for the
    // process (a literal, an id table's entry, an id builder's result): it is found by address.
    float rawValue (const char* id) const { return parameterTable.lastingValue (id); }
    float effectiveValue (const char* id) const;
    float effectiveValue (int parameterIndex) const;
    float modulatedValue (const char* id) const
    {
        return block.plainReads ? parameterTable.lastingValue (id) : modulatedRead (id);
    }
    float modulatedRead (const char* id) const;
    void decidePlainReads() noexcept;

    // What the scene morph and MIDI learn decide once per block for the effective value.
    struct MidiPending
    {
        int value[numMidiTargets];      // pending controller value 0..127, or -1
        float plain[numMidiTargets];    // that value in the parameter's own units
        bool pickup[numMidiTargets];
    };
    struct SceneBlock
    {
        bool active = false;            // both scenes exist and "sceneOn" is on
        float morph = 0.0f;
        uint32_t overrides = 0;         // controls that no longer follow the morph
        MidiPending midi {};
    };
    SceneBlock sceneBlock;

    // Each parameter's part in scenes and MIDI learn, by parameter index; -1 where it has none.
    struct ControlRole
    {
        int8_t midiTarget = -1;
        int8_t editBit = -1;
        int16_t sceneSlot = -1;
    };
    std::vector<ControlRole> controlRoles;
    int sceneEditIndices[numSceneEditIds] {};

private:
    static BusesProperties busesForThisBuild();

    // Audio callback stages, in the order the callback runs them.
    void midiLearnStage (const juce::MidiBuffer&);
    void sceneMorphStage();
    void transportPreRead();
    void lfoStage();
    void routeStage();
    void holdRunStage() noexcept;
    void designerLayerStage();
    void bassRangeStage();
    void sampleHandoffStage();
    void bassMidiStage();
    void takeStateStage();
    void reseedStage();
    void tempoStage();
    void phrasePlanStage();
    void grainSettingsStage();
    void asterismSettingsStage();
    void effectsSettingsStage();
    void mixerSettingsStage();
    void bedSettingsStage();
    void drumSettingsStage();
    void masterEffectsStage();
    void evolutionSettingsStage();
    void loopSetUpStage();
    void harmonyBlockSetUp();
    void evolutionBlockSetUp();
    void resetHarmony (int seed);
    void chordStepSample (double beat);
    void layerTrackerSample (double beat);
    void evolutionSample (double beat);
    void atmosphereClockSample (double beat);
    void deliverBedChordsSample();
    void grainPitchSample();
    void grainPositionSample();
    void grainGateSample();
    void publishEvolution();
    void evolutionWallsSample();
    void publishHarmony();
    void handleMidiEvent (const uint8_t* data, int size);
    void handleBassMidi (const uint8_t* data, int size, int transpose, bool retrigger);
    void releaseGrainChannel (int channel);
    void bassBlockStage();
    // What the collision engine hands the bass accents and the response followers.
    float collisionPulse() const;
    uint64_t collisionImpacts() const;
    // The per-sample loop and its forms, each decided once per block (AudioCallback.cpp).
    struct SampleLoop;
    void afterLoopStages (juce::AudioBuffer<float>&, int numSamples);
    // A block whose every part rests from sample `first` to its end, and that rest taken at once.
    bool restsThroughBlockFrom (int first, const float* const* input, int numInputChannels) const noexcept;
    void restThroughBlockFrom (int first, float* left, float* right) noexcept;
    // The load figure from the load clock's readings at the block's start and end.
    void measureLoad (int64_t startTime, int64_t endTime, int numSamples) noexcept;

    // Steps of the layers still to come, in callback order within each layer.
    bool bassMidiEvent (const uint8_t* data, int size);
    void bassNoteSample (double beat);
    void bassAccentSample();
    // The bass's sample: a sounding rest worked out ahead hands its next one out here.
    StereoMixer::Stereo bassSample()
    {
        auto& r = bassRest;
        if (r.aheadRead < r.aheadCount && (r.ready || r.sounding) && (r.now || block.glueRests))
        {
            const int i = r.aheadRead++;
            return { r.aheadLeft[i], r.aheadRight[i] };
        }
        return bassSampleInFull();
    }
    StereoMixer::Stereo bassSampleInFull();
    // Brings a bass rest worked out ahead back to the samples taken: before anything but the
    // rest moves the voice.
    void bassAheadBack() noexcept;
    // The designer runtimes' step, inlined in the sample loop: every awake runtime deferred (the
    // first in the list is, where any is eager), inside the block, has nothing to do. (One
    // unsigned comparison tells a sample strictly inside the block.)
    [[gnu::always_inline]] void designerRuntimeSample()
    {
        if ((unsigned) (designerSample - 1) < (unsigned) (block.numSamples - 2) && designerRuntimes[designerAwake[0]].deferred)
            return;
        advanceDesignerRuntimes();
    }
    void advanceDesignerRuntimes() noexcept;
    void euclideanGateSample (double beatBefore, double beatAfter);
    // The collision layer's sample: a span worked out ahead hands its next one out here.
    StereoMixer::Stereo asterismSample()
    {
        auto& a = asterismBlock;
        if (a.spanRead < a.spanCount)
        {
            const int i = a.spanRead++;
            return { a.spanLeft[i], a.spanRight[i] };
        }
        return asterismSampleInFull();
    }
    StereoMixer::Stereo asterismSampleInFull();
    void asterismRestEnd();
    void publishAsterism();
    void publishParticles();
    // The bed's sample. A stretch rendered ahead hands its next one out here, inlined in the
    // sample loop; everything else goes through bedSampleInFull (BedStage.cpp).
    [[gnu::always_inline]] void bedSample (StereoMixer::Stereo& pad, StereoMixer::Stereo& atmosphere)
    {
        auto& b = bedBlock;
        if (b.aheadRendered != 0 && b.aheadAt < b.aheadLength && designerSample == b.aheadSample
            && mixer.isSilent (BedBlock::padChannel) == b.aheadPadSilent)
        {
            const int at = b.aheadAt++;
            ++b.aheadSample;
            padEngine.takeAhead();
            if ((b.aheadRuns & BedBlock::aheadWithB) != 0)
                atmosphereBEngine.takeAhead();
            const float evolution = padEvolutionGain();
            pad = { b.aheadOutput[0][at] * evolution, b.aheadOutput[1][at] * evolution };
            atmosphere = { b.aheadOutput[2][at], b.aheadOutput[3][at] };
            if (b.aheadAt == b.aheadLength)
                bedStretchSettle();
            return;
        }
        bedSampleInFull (pad, atmosphere);
    }
    void bedSampleInFull (StereoMixer::Stereo& pad, StereoMixer::Stereo& atmosphere);
    void bedStretchSettle() noexcept;
    void designerPadSample (float& left, float& right);
    void designerAtmosphereSample (int atmosphere, const BedEngine& engine, float& left, float& right);
    StereoMixer::Stereo drumSample (double beatBefore, double beatAfter);
    void publishDrums();
    void takeTimingSample (double beatBefore, double beatAfter);
    void takeNotesSample();
    void takeAudioSample (StereoMixer::Stereo mix);
    void takeFrameStage();
    void captureSwitchStage();
    void resampleCaptureSample (StereoMixer::Stereo input, StereoMixer::Stereo output);
    void mixWaveformPreview (juce::AudioBuffer<float>& output, float& peakLeft, float& peakRight) noexcept;
    bool swapInPreview (juce::AudioBuffer<float>& audio, double sampleRate);
    void responseFollowerStage (int numSamples);
    // Preparation and reseeding of the layers still to come.
    void prepareDesigner (double sampleRate);
    void prepareAsterism (double sampleRate);
    void resolveWallParameters();
    void prepareBedEngines (double sampleRate);
    void prepareDrums (double sampleRate);
    void resetAtmosphereBlend();
    void resetBassState (double sampleRate);
    void allocateCapture (double sampleRate);
    void reseedAsterism (int seed);
    void reseedPadBed (int seed);
    void reseedDrums (int seed);
    void reseedAtmosphereB (int seed);
    void resetBassPattern();
    StereoMixer::Stereo mixAndReturn (const StereoMixer::Stereo (&sources)[StereoMixer::numSources]);
    void restSilentMix() noexcept;
    void publishMeters (int numSamples);
    bool hostPosition (juce::AudioPlayHead::PositionInfo&) const;
    void timerCallback() override;
    void parameterValueChanged (int, float) override {}
    void parameterGestureChanged (int parameterIndex, bool gestureIsStarting) override;

    void setParameterWithGesture (const char* id, float plainValue);

    std::unique_ptr<juce::XmlElement> stateXml (const SampleAsset* sample);
    static bool stateFits (const SampleAsset* sample);
    static bool writeStateBlock (const juce::XmlElement& document, const SampleAsset* sample, juce::MemoryBlock& block);
    bool restoreLegacyState (const void* data, int sizeInBytes);
    void restoreProjectControls (juce::XmlElement& root);
    void restoreParameters (juce::XmlElement& root);
    void restoreScenes (const juce::XmlElement& root);
    void removeSample();
    void loadLegacySamplePath (const juce::String& path);

    void buildControlRoles();
    MidiPending midiPending() const;
    float morphPosition (const MidiPending&) const;
    float liveMorphPosition() const;
    bool sceneMorphActive (bool hasA, bool hasB) const;
    uint32_t heldSceneOverrides (bool active, float morph, const MidiPending&) const;
    void updateSceneEditOverrides (bool active, float morph);
    void clearMidiPickups();
    void forwardMidiValues();
    void stopTakeUnderLock (bool keepTail = false);
    void closeTake (bool tailEnded);
    void releaseLayersIntoTail();

    void trimUndoHistory();
    std::optional<PreparedSample> snapshotSampleToInstall (const EditState& snapshot);
    void restoreSnapshotValue (const EditState& snapshot, const char* id);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OrvelProcessor)
};
