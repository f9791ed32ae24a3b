// Factory source catalogue and the synthesiser of its 96 sources.
#pragma once

#include <string>
#include <utility>
#include <vector>

// Every source is synthesised on demand at 48000 Hz and never cached: the same
// index yields bit-identical audio within a build, whatever floating-point mode
// the calling thread runs in.
class SoundLibrary
{
public:
    static constexpr int numSources = 96;
    static constexpr int numSourceBanks = 8;
    static constexpr int sourcesPerBank = 12;
    static constexpr int numCoreSources = 36;
    static constexpr int numExpansionSources = numSources - numCoreSources;
    static constexpr double sampleRate = 48000.0;

    // Factory presets: 0..55 ambient, 56 the init preset, 57..104 dark-synth.
    static constexpr int numPresets = 105;
    static constexpr int numPresetBanks = 12;
    static constexpr int initPreset = 56;
    static constexpr int numAmbientPresetNames = 19;
    static constexpr int numCreationNames = 37;

    struct ExpansionSource
    {
        const char* name;
        const char* caption;
        int rootNote;   // MIDI note; 0 = unpitched
    };

    // Bank k holds sources 12k .. 12k + 11.
    static const char* const sourceBanks[numSourceBanks];
    // Sources 0..35.
    static const char* const coreNames[numCoreSources];
    static const char* const coreCaptions[numCoreSources];
    // Sources 36..95, entry f - 36.
    static const ExpansionSource expansion[numExpansionSources];
    // Cycle period in seconds of sources 36..95, entry f - 36.
    static const float sourcePeriods[numExpansionSources];

    // Bank b holds the presets from presetBankStarts[b] up to, not including, presetBankStarts[b + 1].
    static const char* const presetBanks[numPresetBanks];
    static const int presetBankStarts[numPresetBanks + 1];
    // Names of presets 0..18, and of presets 19..55 at index p - 19.
    static const char* const ambientPresetNames[numAmbientPresetNames];
    static const char* const creationNames[numCreationNames];
    static const char* const initPresetName;
    static const char* const initPresetCaption;

    // Name and caption of source 0..95 (clamped), from the tables above.
    static const char* sourceName (int index);
    static const char* sourceCaption (int index);

    // The value "sampleNote" takes when factory source `index` is loaded: its root
    // note, 48 for an unpitched source, and 48 for anything outside 0..95 (-1 marks
    // a user sample).
    static int sampleNote (int index);

    // Display name of an installed factory source: its name followed by " / factory".
    static std::string factorySampleName (int index);

    // Frames of the source generated for `index` as passed: 24 s from 72 up, else 12 s.
    static int lengthInFrames (int index);

    // True when the source's stereo side signal is noise rather than a tone.
    static bool hasNoiseSide (int index);

    // Synthesises one source (index clamped to 0..95) as left and right vectors at
    // 48000 Hz, normalised so the loudest sample of either channel is 0.62.
    // Pure and thread-safe; runs on the message thread in 12 or 24 s of audio.
    static std::pair<std::vector<float>, std::vector<float>> generate (int index);

private:
    static int clampIndex (int index);
};
