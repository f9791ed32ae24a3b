// The instrument surface: the eleven editing pages inside the editor. Its source is spread over
// files by concern: OrvelSurface.cpp (members, construction, destruction), SurfaceControls.cpp
// (the parameter-bound controls and their colours), SurfaceButtons.cpp (tabs, action buttons,
// library tiles, mixer strips), SurfaceLayout.cpp (the page frame and the sound pages),
// SurfaceHeader.cpp (the compact header row and the HARMONY menu), SurfacePageLayout.cpp
// (MIXER, MOD, PHRASE, DRUMS and EVOLVE), the LIBRARY page's files and the painting files
// (SurfacePainting.cpp and one per page painter).
#pragma once

#include <JuceHeader.h>

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "editor/ChannelStrip.h"
#include "editor/Choice.h"
#include "editor/Dial.h"
#include "editor/InstrumentLook.h"
#include "editor/LibraryTile.h"
#include "editor/OrvelChoice.h"
#include "editor/OrvelPresetPicker.h"
#include "editor/Switch.h"
#include "surface/AsterismCanvas.h"
#include "surface/SampleCanvas.h"
#include "surface/TapeDeck.h"
#include "surface/UserWaveformBrowser.h"

class OrvelProcessor;

class OrvelSurface : public juce::Component,
                     private juce::Timer,
                     public juce::FileDragAndDropTarget
{
public:
    explicit OrvelSurface (OrvelProcessor&);
    ~OrvelSurface() override;

    void resized() override;
    // Background, header marker and the current page's cards and read-outs (SurfacePainting.cpp);
    // the page painters below draw the pages that have files of their own.
    void paint (juce::Graphics&) override;

    // Places the controls of the current page and view; everything else is hidden.
    void layout();

    // The surface's only header: KEY, SCALE, CHORD JOURNEY, the tempo stepper and HARMONY. The
    // editor calls it once, right after construction and before the first layout.
    void useCompactChrome();
    // Opens the HARMONY menu on the HARMONY button; the answer arrives in harmonyMenuChosen.
    void showHarmonyMenu();
    // Acts on an answer of the HARMONY menu (0, dismissed, and unknown ids do nothing).
    void harmonyMenuChosen (int id);

    // Run after a new sample has replaced the source: the sound is no longer a preset.
    void waveformReplaced();

    // Place one control of a map by parameter id and show it. A dial or switch id the surface
    // does not own throws std::out_of_range; a missing choice (the plug-in's "source") is skipped.
    void showDial (const char* id, juce::Rectangle<int> bounds);
    void showSwitch (const char* id, juce::Rectangle<int> bounds);
    void showChoice (const char* id, juce::Rectangle<int> bounds);
    // Dials in equal cells, row by row.
    void grid (std::initializer_list<const char*> ids, juce::Rectangle<int> area, int columns);

    // The LIBRARY page (SurfaceSourceSearch.cpp, SurfaceLibraryLayout.cpp): the factory sources
    // matching the source search, with the bank or results-page chooser; the factory presets the
    // preset bank, FAVORITES and the preset search list, in index order.
    void refreshSourceSearch();
    std::vector<int> listedPresets() const;

    // Commands (SurfaceCommands.cpp). CLEAR GRID is one undo step; the zoom halves (0.5) or
    // doubles (2) the sample view's span about the read position; the seed field commits 1..9999.
    void clearDrumGrid();
    void zoomSample (float factor);
    void commitSeed();
    // AUDIO + MIDI HELP's text, by the deliverable the processor was made for.
    juce::String helpText() const;
    // MIDI LEARN: cancels an armed learn, else opens the target menu; its answer arrives in
    // midiLearnChosen (1..13 arms a target, 100 + i clears mapping i).
    void midiLearnPressed();
    void midiLearnChosen (int id);

    // The LIBRARY tiles' menus (SurfaceLibraryTiles.cpp); the answers arrive in the *Chosen calls.
    void showPresetTileMenu (int preset);
    void presetTileChosen (int preset, int id);
    // Reverts a pending audition, then auditions the preset at the audition level, playing.
    void auditionPreset (int preset);
    void showSourceTileMenu (int source);
    void sourceTileChosen (int source, int id);

    // The favourite factory presets in `file`: the "id" of every child of the root (0 when it
    // has none). A missing, oversized, unreadable or document-typed file gives the empty set.
    static std::set<int> readFavourites (const juce::File& file);
    static juce::File favouritesFile();
    static constexpr juce::int64 maxFavouritesBytes = 256 * 1024;

    // The factory preset tiles' title ("01  Name") and accent bank, and the source tiles' accent.
    static juce::String presetName (int preset);
    static juce::String presetTileTitle (int preset);
    static juce::String presetTileCaption (int preset);
    static int presetBankOf (int preset);
    static juce::Colour presetTileAccent (int preset);
    static juce::Colour sourceTileAccent (int source);

    // Shows `text` in the status line for six seconds of the 30 Hz timer.
    void postStatus (const juce::String& text);

    // Presets, favourites and the user banks (SurfacePresets.cpp). Loading a factory preset is one
    // undo step "Load preset" that keeps the transport as it was.
    void loadPreset (int index);
    // The picker over the anchor's window (the hidden preset-name button when none is given).
    void showPresetMenu (juce::Component* anchor);
    // A folder of the application data folder "OrvelGrain" (not created), and its visible plain
    // files matching `wildcard`, by path without regard to case.
    static juce::File userBankFolder (const juce::String& name);
    static juce::Array<juce::File> userBankFiles (const juce::String& name, const juce::String& wildcard);
    // 1000 saves the preset; 1001 + i loads files[i]; other ids do nothing.
    void handleUserPreset (int id, const juce::Array<juce::File>& files);
    // Asks for a name, then saves the preset (with its source) or the sample (whole or region).
    void saveToUserBank (bool preset, bool region);
    // Builds the naming dialog into `nameDialog` with the folders the save goes to; false (with
    // the reason posted) when there is nothing to save.
    bool prepareNameDialog (bool preset, bool region, juce::File& root, juce::File& target);
    // The naming dialog's Save with the typed name: the save itself, into `target` below `root`.
    void saveNamed (bool preset, bool region, const juce::File& root, const juce::File& target, const juce::String& typed);
    // Writes through a hidden file in `folder`, then moves it to name + extension, or name(2),
    // name(3)... with a rename that never replaces: a name taken meanwhile is skipped, never
    // overwritten. Returns the file written, or none with `error` holding `write`'s text.
    static juce::File saveWithoutReplacing (const juce::File& folder, const juce::String& name, const juce::String& extension,
                                            const std::function<juce::String (const juce::File&)>& write, juce::String& error);
    void showUserPresets();
    static void addUserPresets (juce::PopupMenu& menu, const juce::Array<juce::File>& files);
    // Writes `favourites` to the favourites file (through a hidden file) and lays out again.
    void writeFavourites();

    // Files and the editor's commands (SurfaceFileActions.cpp).
    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;
    void chooseAudio();
    void audioChosen (const juce::File& file);
    void showWaveformMenu();
    void waveformMenuChosen (int id);
    void loadWaveform (int source);
    void userBankClicked();
    void closeWaveformBrowser();
    void showSaveWavMenu();
    void addWaveformSaveActions (juce::PopupMenu& menu);
    // Type 0 saves a project, 1 opens one, 2 exports the region, 3 the whole sample.
    void chooseFile (int type);
    // A chooser's completion with the file chosen (none when cancelled).
    void fileChosen (int type, const juce::File& chosen);
    void writeChosenFile (int type, const juce::File& target);
    void runToolbarAction (int id);
    // The menu the surface opened last; empty once it has closed.
    juce::Component::SafePointer<OrvelMenuPanel> openMenu;

    // Takes, resampling and solos (SurfaceTakes.cpp).
    void recordStems();
    void exportTake();
    void takeFolderChosen (const juce::File& folder);
    void clearTake();
    void toggleRecording();

    // Page ids in the order of the editor's section tabs, with their labels.
    static constexpr std::array<int, 11> pageOrder { 0, 1, 5, 9, 6, 2, 3, 7, 10, 8, 4 };
    static const char* const pageNames[11];
    enum Page { sound = 0, asterism, space, tape, library, layers, mixer, mod, phrase, drums, evolve };

    //==============================================================================
    // Members in construction order; children are owned by value or through these maps and lists.
    std::function<void()> onLayoutChanged;
    OrvelProcessor& processor;
    InstrumentLook look;
    SampleCanvas sampleCanvas;
    AsterismCanvas asterismCanvas;
    TapeDeck tapeDeck;
    // The user waveform bank's browser, shown in the sample canvas's bounds.
    UserWaveformBrowser waveformBrowser;

    juce::TextButton drumSoundTab, drumStepsTab;
    std::array<std::array<std::unique_ptr<Switch>, 16>, 4> drumStepSwitches;  // [lane][step]
    juce::TextButton clearGridButton;
    int drumsView = 0;
    std::array<juce::TextButton, 3> modTabs;
    std::array<juce::TextButton, 3> evolveTabs;
    int evolveView = 0;
    int modView = 0;

    std::map<juce::String, std::unique_ptr<Dial>> dials;
    std::map<juce::String, std::unique_ptr<Choice>> choices;
    std::map<juce::String, std::unique_ptr<Switch>> switches;  // the drum step grid apart

    std::vector<std::unique_ptr<juce::TextButton>> soundTabs;
    juce::TextButton waveformsButton, saveWavButton, saveUserPresetButton, browseUserPresetsButton, userBankButton;
    bool waveformBrowserOpen = false;
    juce::String userPresetName;
    std::unique_ptr<juce::AlertWindow> nameDialog;
    std::unique_ptr<OrvelPresetPicker> presetPicker;
    OrvelChoice sourceBankChoice, presetBankChoice, layerChoice;
    juce::TextEditor sourceSearch, presetSearch;
    std::set<int> favourites;
    int presetPage = 0;
    bool favouritesOnly = false;
    juce::TextButton favouritesButton, previousPageButton, nextPageButton, keepButton, revertButton;
    std::vector<int> sourceResults;
    int selectedSourceBank = 1;
    std::vector<std::unique_ptr<LibraryTile>> presetTiles;
    std::vector<std::unique_ptr<LibraryTile>> sourceTiles;
    std::vector<std::unique_ptr<ChannelStrip>> channelStrips;
    juce::TextButton presetNameButton;
    juce::TextButton resampleButton, recordSourceButton, importAudioButton, exportRegionButton, zoomInButton,
                     zoomOutButton, replaySeedButton, newSeedButton, ambienceTab, toneTab, saveProjectButton,
                     openProjectButton, helpButton, variationButton, phraseDiceButton, clearSolosButton,
                     openMixerButton, captureAButton, captureBButton, editSceneAButton, editSceneBButton;
    std::array<std::array<OrvelChoice, 6>, 8> phraseCells;  // [step][field]
    std::array<juce::TextButton, 8> queueButtons;
    // Declared after the cells, so they let go of them first.
    std::vector<std::unique_ptr<juce::ComboBoxParameterAttachment>> phraseAttachments;
    juce::TextButton morphButton, recordStemsButton, exportTakeButton, clearTakeButton, midiLearnButton;
    int lastMidiLearnTarget = -1;
    juce::Slider sceneMorphSlider;
    std::unique_ptr<juce::SliderParameterAttachment> sceneMorphAttachment;
    juce::TextEditor seedEditor;
    std::unique_ptr<juce::ParameterAttachment> seedAttachment;
    juce::TooltipWindow tooltipWindow { this, 650 };
    std::unique_ptr<juce::FileChooser> fileChooser;
    juce::TextButton atmosphereEditA, atmosphereEditB;
    juce::Slider textureBlendSlider;
    std::unique_ptr<juce::SliderParameterAttachment> textureBlendAttachment;
    int atmosphereEditLayer = 0;
    juce::TextButton returnFxTab, layerSendsTab;
    juce::Rectangle<int> euclidArea;
    std::array<juce::TextButton, 4> asterismTabs;
    bool compactChrome = false;
    juce::TextButton harmonyButton;
    juce::Rectangle<int> progressionArea;
    int page = asterism;
    int soundView = 0;      // 0 grains, 1 movement, 2 shaping
    int asterismView = 0;   // 0 voice, 1 swarm, 2 ADSR, 3 pulse
    int statusFlash = 0;    // ticks of the 30 Hz timer left to show statusMessage
    bool spaceToneView = false, spaceReturnView = false, spaceSendsView = false;
    bool resampleFromOutput = true;
    bool resampleStarted = false;
    juce::String statusMessage;

    // The 30 Hz refresh (SurfaceRefresh.cpp); public so that tests can drive it tick by tick.
    void timerCallback() override;
    // Space toggles "playing"; every other key goes on to the editor.
    bool keyPressed (const juce::KeyPress&) override;

private:

    // Construction steps, in order.
    void buildAtmosphereControls();
    void buildViewTabs();
    void buildDrumStepGrid();
    void buildParameterControls();
    void buildPhraseGrid();
    void buildLibrarySearch();
    void buildListedChoicesAndSwitches();
    void buildActionButtons();
    void buildSceneMorphSlider();
    void buildPresetLibraryControls();
    void buildLibraryButtons();
    void buildTilesAndStrips();
    void buildSeedEditor();
    void styleControls();
    void buildFileActions();
    void buildLibraryHandlers();
    void buildCommands();
    void buildTileMenus();

    void addDial (const char* id, const juce::String& label, const juce::String& tooltip, juce::Colour colour);
    void addChoice (const char* id, const juce::String& label);
    void addSwitch (const char* id, const juce::String& text);
    void addHidden (juce::Component&);

    // Page painters, called by paint over the background (SurfaceEvolutionPainting.cpp,
    // SurfaceDrumsPainting.cpp, SurfacePagePainting.cpp).
    void paintEffects (juce::Graphics&);
    void paintTape (juce::Graphics&);
    void paintProject (juce::Graphics&);
    void paintLayers (juce::Graphics&);
    void paintDrums (juce::Graphics&);
    void paintEvolution (juce::Graphics&);

    // Layout steps.
    void hideManagedControls();
    void layoutSound (int W, int H, int lw, int rx, int rw, int ph);
    void layoutAsterism (int W, int H, int lw, int rx, int rw, int ph);
    void layoutSpace (int pw, int ph);
    void layoutTape (int H, int lw, int rx, int rw, int ph);
    void layoutLayers (int W, int ph);
    void layoutHeader (int W);
    void layoutMixer (int W, int pw, int ph);
    void layoutMod (int W, int H, int pw);
    void layoutPhrase (int pw, int ph);
    void layoutDrums (int pw, int ph, int lw, int rx, int rw);
    void layoutEvolve (int rx, int rw, int ph);
    void layoutLibrary (int lw, int rx, int rw, int ph);
    void showButton (juce::Button&, juce::Rectangle<int> bounds);
    void showTab (juce::Button&, juce::Rectangle<int> bounds, bool on);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OrvelSurface)
};
