// Still blocks: blocks in which nothing any block stage reads moved since the block before. What
// the callback compares to find one, and what the stages' last full run left that lets such a
// block pass them over. Only the callback's own files include this.
#pragma once

#include "core/OrvelProcessor.h"

struct OrvelProcessor::StillBlocks
{
    // The last block, as it ran: a still block may follow only one whose reads were the raw
    // values and that started with no take running (a take may stop the transport mid-block).
    bool clean = false;
    bool takeQuiet = false;   // this block started with no take running
    uint64_t writes = ~uint64_t {};
    uint32_t sceneVersion = ~0u;
    bool previewing = false;

    // What the transport stages read last, before the host's position: host sync as each reads
    // it, the "playing" switch raw, and the tempo and switch as the tempo stage takes them.
    bool rawSync = false, modulatedSync = false, rawPlaying = false, playingSwitch = false;
    double tempo = 0.0;
    // The tempo stage's outcome, which a still block keeps.
    double blockTempo = 0.0, beatsPerSample = 0.0;
    bool playing = false;

    // What the last full run of the stages found, each letting a still block pass one over.
    bool designerResting = false;  // every designer layer off and at rest: its stage sets nothing
    bool bassGenerated = false;    // no MIDI bass: its MIDI stage configures nothing while held
    bool planOff = false;          // no phrase plan: its stage writes what it wrote

    // The write count the last block ran under if its LFOs only stepped their phases (all ones
    // if it ran the LFO stage): see stepLfoPhasesAlone.
    uint64_t lfoAloneWrites = ~uint64_t {};

    // The load figure, gathered over at least `loadStretch` samples; the interface's readouts
    // published once per `publishStretch` samples (see afterLoopStages).
    static constexpr int loadStretch = 128, publishStretch = 128;
    int64_t loadCycles = 0;
    int loadSamples = 0;
    int publishSamples = publishStretch;   // since the last publication: the first block publishes
    bool publishes = true;                 // this block ends a stretch

    // The key, scale and sample note (its bits) the grains' harmonic offset was last worked out
    // under: while they hold, the offset kept for a grain step and chord stays right across blocks.
    bool grainKeyed = false;
    int grainRoot = 0, grainScale = 0;
    uint32_t grainSampleNote = 0;
    static inline bool keepsGrainOffset = true;   // tests switch it off to compare

    // Each designer layer's modulated oscillator reads (position, width, warp) as last read: while
    // the reads stay raw, nothing is written and the set of moved destinations holds, a read that
    // took no offset reads the same again, and one that took an offset only once that offset moved.
    struct DesignerReads
    {
        static constexpr int numReads = 3 * SynthDesigner::numOscillators;
        float values[numReads] {};
        int numTaken = 0;                 // reads that took an offset: which, and its destination
        uint8_t takenRead[numReads] {};
        uint16_t takenTarget[numReads] {};
        uint64_t writes = ~uint64_t {};   // the write count they were read under; all ones: none
        uint64_t readAt = 0;              // the last block they were all as read then
    };
    DesignerReads designerReads[SynthDesigner::numLayers];
    static inline bool keepsDesignerReads = true;   // tests switch it off to compare

    // Whether this block publishes the interface's readouts (every block, without a record).
    static bool publishing (const OrvelProcessor& p) noexcept { return p.stillBlocks == nullptr || p.stillBlocks->publishes; }

    // Before the block stages: whether nothing they read ahead of the modulation moved. If so
    // the MIDI learn and scene stages are passed over and the transport is read here.
    static bool beforeModulation (OrvelProcessor&, const juce::MidiBuffer&) noexcept;
    // The transport as the pre-read and the tempo stage would leave it, when the host's tempo
    // and play state are as the last block had them (false, and nothing changed, otherwise).
    static bool holdTransport (OrvelProcessor&) noexcept;
    // After the stages' full run: what lets the next still block pass them over.
    static void noteFullRun (OrvelProcessor&) noexcept;
    // In place of the LFO and route stages: whether the LFOs only had to step their phases, and
    // did (see ModulationStage.cpp).
    static bool stepLfoPhasesAlone (OrvelProcessor&) noexcept;
    // After the evolution's set-up: forgets the grains' kept harmonic offset if the key, scale or
    // sample note moved (always, without a record or with the switch off).
    static void keepGrainOffset (OrvelProcessor&) noexcept;
    // A designer layer's modulated oscillator reads into `s`, kept or read anew (see DesignerReads).
    static void readDesignerModulation (OrvelProcessor&, int layer, SynthDesigner::Settings& s);
};
