// The surface's controls that hold no parameter: view tabs, action buttons, the library's
// choices and search fields, the preset and source tiles and the mixer strips.
#include "surface/OrvelSurface.h"

#include "content/AmbientPatches.h"
#include "content/DarkSynthPresets.h"
#include "content/SoundLibrary.h"
#include "core/OrvelProcessor.h"
#include "editor/Theme.h"

namespace
{
// Sets caption and accent only. Adding the tab to the surface is left to the caller, because some
// tabs are added later through the table in buildActionButtons.
void makeTab (juce::TextButton& tab, const juce::String& text, juce::Colour accent, bool primary)
{
    tab.setButtonText (text);
    Theme::buttonAccent (tab, accent, primary);
}

// Placeholder text in the muted colour, shown while the field is empty.
void searchField (juce::TextEditor& field, const juce::String& name, const juce::String& hint)
{
    field.setName (name);
    field.setTitle (name);
    field.setTextToShowWhenEmpty (hint, Theme::muted);
}

// One mixer strip: its label and the ids of the parameters it controls. The ids are plain strings,
// so a misspelt one is not caught by the compiler.
struct StripRow
{
    const char* name;
    const char* level;
    const char* pan;
    const char* send;  // nullptr: the FX return has none
    const char* mute;
    const char* solo;
};

// The row number is also the channel index given to ChannelStrip and the index into
// Theme::channelColours, so moving a row changes both. Ids do not follow the label: ASTERISM takes
// its level and send from "orb" ids but its pan, mute and solo from "aster" ids, and ATMOSPHERE
// uses "texture" ids. The count of 8 is repeated in buildTilesAndStrips.
const StripRow stripRows[8] {
    { "GRAINS", "grainVolume", "grainPan", "grainSend", "grainMute", "grainSolo" },
    { "ASTERISM", "orbVolume", "asterPan", "orbReverb", "asterMute", "asterSolo" },
    { "PAD", "padVolume", "padPan", "padSend", "padMute", "padSolo" },
    { "ATMOSPHERE", "textureVolume", "texturePan", "textureSend", "textureMute", "textureSolo" },
    { "INPUT", "inputVolume", "inputPan", "inputSend", "inputMute", "inputSolo" },
    { "FX RETURN", "returnVolume", "returnPan", nullptr, "returnMute", "returnSolo" },
    { "BASS", "bassLevel", "bassPan", "bassSend", "bassMute", "bassSolo" },
    { "DRUMS", "drumVolume", "drumPan", "drumSend", "drumMute", "drumSolo" },
};
}

// Meant to run once: soundTabs grows by three on each call, while the other tabs are existing
// members that are only set up. Names and colours are matched by index, so their order must agree.
void OrvelSurface::buildViewTabs()
{
    const char* const soundNames[3] { "GRAINS", "MOVEMENT", "SHAPING" };
    for (size_t i = 0; i < 3; ++i)
    {
        // Created on the heap so that moving the pointer into the vector leaves the button at its
        // address. The reference passed to addHidden therefore stays valid after the move.
        auto tab = std::make_unique<juce::TextButton>();
        makeTab (*tab, soundNames[i], Theme::soundColours[i], true);
        addHidden (*tab);
        soundTabs.push_back (std::move (tab));
    }

    const char* const asterismNames[4] { "VOICE", "SWARM", "ADSR", "PULSE" };
    for (size_t i = 0; i < 4; ++i)
    {
        makeTab (asterismTabs[i], asterismNames[i], Theme::asterismColours[i], true);
        addHidden (asterismTabs[i]);
    }

    // Unlike the sound and asterism tabs, the three tabs of each of these groups share one accent,
    // so only the caption tells them apart.
    const char* const modNames[3] { "LFO 1 / 2 / 3", "LFO 4 / 5 / 6", "MOD MATRIX / 6 ROUTES" };
    const char* const evolveNames[3] { "CLOCKS", "TRANSITIONS", "LAYER FOLLOW" };
    for (size_t i = 0; i < 3; ++i)
    {
        makeTab (modTabs[i], modNames[i], Theme::mod, true);
        addHidden (modTabs[i]);
    }
    for (size_t i = 0; i < 3; ++i)
    {
        makeTab (evolveTabs[i], evolveNames[i], Theme::evolve, true);
        addHidden (evolveTabs[i]);
    }

    makeTab (drumSoundTab, "DRUM SOUND", Theme::drums, true);
    makeTab (drumStepsTab, "STEP SEQUENCER", Theme::drums, true);
    addHidden (drumSoundTab);
    addHidden (drumStepsTab);
}

void OrvelSurface::buildLibrarySearch()
{
    // Only named here; no items are added in this method.
    sourceBankChoice.setName ("Source bank or results page");
    addHidden (sourceBankChoice);

    searchField (sourceSearch, "Search factory sources", "Search sources by name or sound");
    // These colours are set on this field alone. The preset search, built through the same
    // searchField helper, gets only its name, title and hint.
    sourceSearch.setColour (juce::TextEditor::backgroundColourId, Theme::panel);
    sourceSearch.setColour (juce::TextEditor::outlineColourId, Theme::line);
    sourceSearch.setColour (juce::TextEditor::focusedOutlineColourId, Theme::mint);
    sourceSearch.setColour (juce::TextEditor::textColourId, Theme::text);
    addHidden (sourceSearch);
}

void OrvelSurface::buildActionButtons()
{
    // Accents of the tabs are set here; the action buttons' come with the colour groups.
    for (auto [tab, text] : { std::pair { &ambienceTab, "AMBIENCE" }, { &toneTab, "TONE + DYNAMICS" },
                              { &returnFxTab, "RETURN FX" }, { &layerSendsTab, "LAYER SENDS" } })
        makeTab (*tab, text, Theme::fx, false);

    // Caption and button pairs handled by one loop. The last four tabs already have their text
    // from makeTab and are listed with nullptr so that they still get added; leaving one out would
    // keep it off the surface. A new button needs an entry here for both its caption and its
    // addHidden call.
    const std::pair<juce::TextButton*, const char*> texts[] {
        { &phraseDiceButton, "PHRASE DICE" }, { &variationButton, "VARIATION" }, { &midiLearnButton, "MIDI LEARN" },
        { &captureAButton, "CAPTURE A" }, { &editSceneAButton, "EDIT A" }, { &captureBButton, "CAPTURE B" },
        { &editSceneBButton, "EDIT B" }, { &morphButton, "MORPH OFF" }, { &recordStemsButton, "RECORD STEMS" },
        { &exportTakeButton, "EXPORT TAKE" }, { &clearTakeButton, "CLEAR TAKE" }, { &clearSolosButton, "CLEAR SOLOS" },
        { &openMixerButton, "OPEN MIXER" }, { &resampleButton, "RESAMPLE" }, { &recordSourceButton, "REC: OUTPUT" },
        { &zoomInButton, "+" }, { &zoomOutButton, "-" }, { &importAudioButton, "IMPORT AUDIO" },
        { &waveformsButton, "WAVEFORMS" }, { &userBankButton, "USER BANK" }, { &saveWavButton, "SAVE WAV" },
        { &exportRegionButton, "EXPORT REGION" }, { &replaySeedButton, "REPLAY SEED" }, { &newSeedButton, "NEW SEED" },
        { &saveProjectButton, "SAVE PORTABLE PROJECT" }, { &openProjectButton, "OPEN PROJECT" },
        { &helpButton, "AUDIO + MIDI HELP" }, { &saveUserPresetButton, "SAVE USER PRESET" },
        { &browseUserPresetsButton, "BROWSE USER PRESETS" }, { &presetNameButton, "INIT / FELT HORIZON" },
        { &ambienceTab, nullptr }, { &toneTab, nullptr }, { &returnFxTab, nullptr }, { &layerSendsTab, nullptr },
    };
    for (auto& [button, text] : texts)
    {
        // The null check keeps the caption a tab already has.
        if (text != nullptr)
            button->setButtonText (text);
        addHidden (*button);
    }

    phraseDiceButton.setTooltip ("Roll an in-key progression, a sparse chord bass groove and slow LFO 1 motion. "
                                 "Keeps chord durations, tempo, mix and walls.");
    userBankButton.setTooltip ("Preview, load, rename, or move saved waveforms to Trash.");
    presetNameButton.setTooltip ("Choose a factory or user preset");

    // The plug-in has no live input to record.
    if constexpr (! OrvelProcessor::isApplicationBuild)
        recordSourceButton.setEnabled (false);
}

void OrvelSurface::buildPresetLibraryControls()
{
    presetBankChoice.setName ("Preset bank");
    // Ids start at 1 because a JUCE combo box uses 0 for "nothing selected". The twelve factory
    // banks take 1 to 12 and "User" takes 13, so a bank's id is its zero-based position plus one.
    // Inserting a name shifts every id after it.
    int item = 1;
    for (auto* bank : { "Dark Foundations", "Orbital Melodies", "Distant Pulses", "Night Soundscapes", "Slow Evolution",
                        "Asterism Studies", "Deep Space", "Long Arcs", "Harmonic Flow", "Start Here",
                        "East Coast / Dark Synth", "West Coast / Dark Synth", "User" })
        presetBankChoice.addItem (bank, item++);
    // Set well apart from the counted ids, since each item needs an id of its own and the list
    // above may grow.
    presetBankChoice.addItem ("All factory", 100);
    // Selected without a notification, so building the surface does not set off the reaction to a
    // user's choice.
    presetBankChoice.setSelectedId (100, juce::dontSendNotification);
    addHidden (presetBankChoice);

    searchField (presetSearch, "Search factory presets by name or mood", "Search name or mood: warm, sparse, evolving...");
    addHidden (presetSearch);
}

void OrvelSurface::buildLibraryButtons()
{
    // The first entry spells out std::pair so that the compiler can deduce the list's type; the
    // entries after it can then be bare braces.
    for (auto [button, text] : { std::pair { &favouritesButton, "FAVORITES" }, { &previousPageButton, "PREVIOUS" },
                                 { &nextPageButton, "NEXT" }, { &keepButton, "KEEP" }, { &revertButton, "REVERT" } })
    {
        button->setButtonText (text);
        addHidden (*button);
    }
    keepButton.setTooltip ("Keep the preview as one undoable change.");
    revertButton.setTooltip ("Return to the exact sound and transport state from before the preview.");
}

// Fills three vectors whose positions are the preset, source and channel numbers. It appends
// without clearing, so a second call would duplicate every tile and strip and break that match.
void OrvelSurface::buildTilesAndStrips()
{
    for (int p = 0; p < SoundLibrary::numPresets; ++p)
    {
        // Held by unique_ptr, so a tile keeps its address when the vector grows and the reference
        // given to addHidden does not dangle.
        presetTiles.push_back (std::make_unique<LibraryTile> (presetTileTitle (p), presetTileCaption (p), presetTileAccent (p)));
        addHidden (*presetTiles.back());
    }
    for (int s = 0; s < SoundLibrary::numSources; ++s)
    {
        sourceTiles.push_back (std::make_unique<LibraryTile> (SoundLibrary::sourceName (s), SoundLibrary::sourceCaption (s),
                                                              sourceTileAccent (s)));
        addHidden (*sourceTiles.back());
    }
    // Must equal the number of rows in stripRows. The FX return's row passes nullptr as its send.
    for (int i = 0; i < 8; ++i)
    {
        auto& row = stripRows[i];
        channelStrips.push_back (std::make_unique<ChannelStrip> (processor, i, row.name, row.level, row.pan, row.send,
                                                                 row.mute, row.solo, Theme::channelColours[(size_t) i]));
        addHidden (*channelStrips.back());
    }
}

// Names and captions by range: the ambient rows and the creations (0..55), the init preset (56),
// then the East Coast (57..80) and West Coast (81..104) dark-synth presets, whose eight captions
// repeat.
juce::String OrvelSurface::presetName (int preset)
{
    using Library = SoundLibrary;
    // Any number is accepted: below zero reads as the first preset, and 200 reads as 104, the
    // last.
    const int p = juce::jlimit (0, Library::numPresets - 1, preset);
    // Computed from the table sizes, giving 57 and 81, so the boundaries move with the tables.
    constexpr int east = Library::initPreset + 1, west = east + DarkSynthPresets::numNamedPresets;
    // The ranges are tested in ascending order, and each return relies on the earlier ones having
    // been ruled out before it subtracts its offset. Preset 60 becomes eastNames[3] and preset 85
    // becomes westNames[4].
    if (p < Library::numAmbientPresetNames)
        return Library::ambientPresetNames[p];
    if (p < Library::initPreset)
        return Library::creationNames[p - Library::numAmbientPresetNames];
    if (p == Library::initPreset)
        return Library::initPresetName;
    return p < west ? DarkSynthPresets::eastNames[p - east] : DarkSynthPresets::westNames[p - west];
}

juce::String OrvelSurface::presetTileCaption (int preset)
{
    using Library = SoundLibrary;
    const int p = juce::jlimit (0, Library::numPresets - 1, preset);
    constexpr int west = Library::initPreset + 1 + DarkSynthPresets::numNamedPresets;
    // One table covers the ambient rows and the creations together, so no offset is subtracted
    // here, unlike in presetName.
    if (p < Library::initPreset)
        return AmbientPatches::identities[p].caption;
    if (p == Library::initPreset)
        return Library::initPresetCaption;
    // Both coasts start at caption 0: 57 - 1 = 56 and 81 - 1 = 80 are multiples of eight. Preset
    // 60 gets 59 % 8 = 3. This holds only while the init preset's number and the size of the East
    // range are multiples of the caption count.
    const auto caption = (size_t) ((p - 1) % DarkSynthPresets::numCaptions);
    return p < west ? DarkSynthPresets::eastCaptions[caption] : DarkSynthPresets::westCaptions[caption];
}

int OrvelSurface::presetBankOf (int preset)
{
    // The last bank starting at or before the preset wins, which needs presetBankStarts to be
    // ascending. A preset below every start stays in bank 0, and one past the last start belongs
    // to the last bank.
    int bank = 0;
    for (int b = 0; b < SoundLibrary::numPresetBanks; ++b)
        if (SoundLibrary::presetBankStarts[b] <= preset)
            bank = b;
    return bank;
}

juce::String OrvelSurface::presetTileTitle (int preset)
{
    // Tiles count from 1 while presets count from 0: preset 0 shows "01". Padding only fills up to
    // two digits, so preset 104 shows "105" in full.
    return juce::String (preset + 1).paddedLeft ('0', 2) + "  " + presetName (preset);
}

juce::Colour OrvelSurface::presetTileAccent (int preset)
{
    // Twelve banks share eight colours: banks 8 to 11 repeat the first four.
    return Theme::presetColours[(size_t) presetBankOf (preset) % Theme::presetColours.size()];
}

juce::Colour OrvelSurface::sourceTileAccent (int source)
{
    // Eight source banks share seven colours: the last repeats the first.
    return Theme::sourceColours[(size_t) (source / SoundLibrary::sourcesPerBank) % Theme::sourceColours.size()];
}

