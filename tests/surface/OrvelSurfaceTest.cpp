// The surface as the editor builds it: every control filed under its parameter, the favourites
// it reads, what closing it finishes, and what a replaced source clears.
#include "surface/OrvelSurface.h"

#include "TestSupport.h"
#include "content/AmbientPatches.h"
#include "content/DarkSynthPresets.h"
#include "content/SoundLibrary.h"
#include "core/OrvelProcessor.h"
#include "editor/Theme.h"

#include <functional>
#include <memory>
#include <tuple>

namespace
{
using testing_support::plainValue;
using testing_support::setPlain;

// Members are built top to bottom, so the temporary home exists before the processor and the
// surface start up. They are destroyed in reverse, so the surface goes while its processor still
// lives, and the home goes last. Keep this order when adding members.
struct SurfaceScene
{
    testing_support::ScopedTemporaryHome home;
    OrvelProcessor processor;
    // Held by pointer so that a test can close the editor early with reset() and then look at the
    // processor it leaves behind.
    std::unique_ptr<OrvelSurface> surface = std::make_unique<OrvelSurface> (processor);
};

// Creates missing parent folders first, because the favourites path lies several levels inside an
// empty home. Existing text is replaced, so a loop can reuse one name, and the file is returned so
// that the call can stand directly as an argument.
juce::File writeFile (const juce::File& folder, const juce::String& name, const juce::String& text)
{
    auto file = folder.getChildFile (name);
    file.getParentDirectory().createDirectory();
    file.replaceWithText (text);
    return file;
}
}

TEST (OrvelSurface, FilesEveryControlUnderItsParameter)
{
    SurfaceScene scene;
    auto& surface = *scene.surface;

    // 141 page dials, 16 channel filters, 21 layer sends, 12 LFO rates and depths, 6 phases, 6 route depths.
    EXPECT_EQ (surface.dials.size(), 202u);
    EXPECT_EQ (surface.choices.size(), 62u);  // the application's "source" among them
    EXPECT_EQ (surface.choices.count ("source"), 1u);
    EXPECT_EQ (surface.switches.size(), 32u);

    // Each control is bound to the parameter it is filed under.
    for (auto& [id, dial] : surface.dials)
        EXPECT_EQ (dial->slider.getComponentID(), id);
    for (auto& [id, choice] : surface.choices)
        EXPECT_EQ (choice->box.getComponentID(), id);
    for (auto& [id, button] : surface.switches)
        EXPECT_EQ (button->getComponentID(), id);

    int steps = 0;
    for (int lane = 0; lane < 4; ++lane)
        for (int step = 0; step < 16; ++step)
        {
            auto& cell = surface.drumStepSwitches[(size_t) lane][(size_t) step];
            // An ASSERT, because the next checks dereference the cell; a null one has to end the
            // test here.
            ASSERT_NE (cell, nullptr);
            EXPECT_EQ (cell->getComponentID(), OrvelProcessor::drumStepId (lane, step));
            // Steps count from 0 in the code and from 1 on the button, so the last cell of a lane
            // reads 16.
            EXPECT_EQ (cell->getButtonText(), juce::String (step + 1));
            EXPECT_EQ (cell->findColour (juce::TextButton::buttonColourId), Theme::drumVoices[(size_t) lane]);
            ++steps;
        }
    EXPECT_EQ (steps, 64);
    // The 64 step cells live in their own array, which is why the 32 switches counted above do not
    // include them.
    EXPECT_EQ (surface.switches.count (OrvelProcessor::drumStepId (0, 0)), 0u) << "the step grid is kept apart";

    // A phrase cell lists its parameter's names from item id 1 and shows the parameter's value.
    EXPECT_EQ (surface.phraseAttachments.size(), 48u);
    // Eight steps of six fields give the 48 attachments. Each cell is compared with the parameter
    // of the same step and field, so swapped indices show up as a wrong list of names.
    for (int step = 0; step < 8; ++step)
        for (int field = 0; field < 6; ++field)
        {
            auto& cell = surface.phraseCells[(size_t) step][(size_t) field];
            auto* parameter = scene.processor.parameters.getParameter (OrvelProcessor::indexedId ("phrase", step, field));
            const auto names = parameter->getAllValueStrings();
            ASSERT_EQ (cell.getNumItems(), names.size());
            // Item ids start at 1 because a JUCE ComboBox uses id 0 for "nothing selected". A
            // parameter index therefore maps to index + 1.
            EXPECT_EQ (cell.getItemId (0), 1);
            EXPECT_EQ (cell.getItemText (0), names[0]);
            EXPECT_EQ (cell.getItemText (names.size() - 1), names[names.size() - 1]);
        }
    // The name joins the field's caption with the step counted from 1: step index 2 gives "Bass
    // role 3", step index 7 gives "Chord 8".
    EXPECT_EQ (surface.phraseCells[2][3].getName(), "Bass role 3");
    EXPECT_EQ (surface.phraseCells[7][0].getName(), "Chord 8");
    // Choice index 2 has to select item id 3, the same shift by one, which also shows that the
    // attachment carries a parameter change to the cell.
    setPlain (scene.processor, OrvelProcessor::indexedId ("phrase", 4, 1), 2.0f);
    EXPECT_EQ (surface.phraseCells[4][1].getSelectedId(), 3);

    EXPECT_EQ (surface.presetTiles.size(), 105u);
    EXPECT_EQ (surface.sourceTiles.size(), 96u);
    // An ASSERT, since strips 5 and 6 are indexed right after it.
    ASSERT_EQ (surface.channelStrips.size(), 8u);
    EXPECT_EQ (surface.channelStrips[5]->name, "FX RETURN");
    EXPECT_EQ (surface.channelStrips[5]->sendDial, nullptr) << "the FX return has no send";
    EXPECT_NE (surface.channelStrips[6]->sendDial, nullptr);
    EXPECT_TRUE (surface.recordSourceButton.isEnabled()) << "the application can record its input";
}

// Preset p's tile: its number from 01, two spaces and its name from the range's table, its
// caption, and the colour of its bank (twelve banks share eight colours, eight source banks seven).
TEST (OrvelSurface, LibraryTilesCarryTheirNamesCaptionsAndBankColours)
{
    SurfaceScene scene;
    auto& tiles = scene.surface->presetTiles;
    // Stops the test on a short list, because the checks below index tiles as far as 104.
    ASSERT_EQ (tiles.size(), 105u);

    EXPECT_EQ (tiles[0]->getButtonText(), "01  Frozen Bloom");
    EXPECT_EQ (tiles[19]->getButtonText(), "20  Window Seat");
    EXPECT_EQ (tiles[56]->getButtonText(), "57  Init / Dark Canvas");
    EXPECT_EQ (tiles[56]->subtitle, "Simple minor pad + felt grains / no motion / ready to build");
    // Padding to two digits is a minimum width, so the numbers from 100 on keep all three digits.
    EXPECT_TRUE (tiles[104]->getButtonText().startsWith ("105  "));

    // One stretch of presets, with both ends included, and the two lookups that turn a preset
    // number into its expected name and caption.
    struct Range { int first, last; std::function<juce::String (int)> name, caption; };
    // The ranges cover 19 + 37 + 24 + 24 = 104 presets; number 56 lies between them and is checked
    // by hand above. Name tables start at their range's first preset, so p is shifted, while the
    // identities are indexed by p itself. The last two ranges cycle through eight captions with (p
    // - 1) % 8: both 57 and 81 give 0, and 64 gives 7.
    const Range ranges[] {
        { 0, 18, [] (int p) { return SoundLibrary::ambientPresetNames[p]; }, [] (int p) { return AmbientPatches::identities[p].caption; } },
        { 19, 55, [] (int p) { return SoundLibrary::creationNames[p - 19]; }, [] (int p) { return AmbientPatches::identities[p].caption; } },
        { 57, 80, [] (int p) { return DarkSynthPresets::eastNames[p - 57]; }, [] (int p) { return DarkSynthPresets::eastCaptions[(p - 1) % 8]; } },
        { 81, 104, [] (int p) { return DarkSynthPresets::westNames[p - 81]; }, [] (int p) { return DarkSynthPresets::westCaptions[(p - 1) % 8]; } },
    };
    for (auto& range : ranges)
        for (int p = range.first; p <= range.last; ++p)
        {
            const auto number = juce::String (p + 1).paddedLeft ('0', 2);
            EXPECT_EQ (tiles[(size_t) p]->getButtonText(), number + "  " + range.name (p)) << p;
            EXPECT_EQ (tiles[(size_t) p]->subtitle, range.caption (p)) << p;
        }

    // Presets eight apart share a caption: 57 and 65 both come to index 0, as do 81 and 89, while
    // 58 comes to index 1 and has to differ from 57.
    EXPECT_EQ (tiles[57]->subtitle, tiles[65]->subtitle);
    EXPECT_EQ (tiles[81]->subtitle, tiles[89]->subtitle);
    EXPECT_NE (tiles[57]->subtitle, tiles[58]->subtitle);

    // Banks start at 0, 12, 19, 29, 35, 38, 44, 47, 50, 56, 57 and 81.
    const std::pair<int, juce::Colour> accents[] {
        { 0, Theme::mint }, { 11, Theme::mint }, { 12, Theme::layerB }, { 49, Theme::blue }, { 50, Theme::mint },
        { 56, Theme::layerB }, { 57, Theme::drums }, { 80, Theme::drums }, { 81, Theme::atmosphere }, { 104, Theme::atmosphere },
    };
    // The pairs sit on both sides of bank borders, 11 and 12, 49 and 50, 56 and 57, 80 and 81, so
    // a border moved by one preset fails. The ninth bank, at 50, takes the first bank's mint
    // again, and the tenth, at 56, the second bank's colour.
    for (auto [p, colour] : accents)
        EXPECT_EQ (tiles[(size_t) p]->accent, colour) << p;

    auto& sources = scene.surface->sourceTiles;
    ASSERT_EQ (sources.size(), 96u);
    EXPECT_EQ (sources[0]->getButtonText(), SoundLibrary::coreNames[0]);
    EXPECT_EQ (sources[0]->subtitle, SoundLibrary::coreCaptions[0]);
    // Tile 40 shows entry 4 of the expansion table, so that table is offset by 36 tiles.
    EXPECT_EQ (sources[40]->getButtonText(), SoundLibrary::expansion[4].name);
    EXPECT_EQ (sources[40]->subtitle, SoundLibrary::expansion[4].caption);
    // Tiles 83 and 84 lie on either side of the last bank border. With seven colours for eight
    // banks, the eighth bank returns to the first one's mint, up to the final tile, 95.
    for (auto [s, colour] : { std::pair { 0, Theme::mint }, { 12, Theme::blue }, { 83, Theme::evolve }, { 84, Theme::mint }, { 95, Theme::mint } })
        EXPECT_EQ (sources[(size_t) s]->accent, colour) << s;
}

// Captions, tooltips and accents as the pages list them; LFO 4..6 and routes 3..5 repeat the
// colours of LFO 1..3.
TEST (OrvelSurface, ControlsCarryTheirCaptionsTooltipsAndAccents)
{
    SurfaceScene scene;
    auto& s = *scene.surface;
    // Looks a dial up by parameter id and reads the colour of its rotary fill. The colour is read
    // the same way from the horizontal sliders below, since it is stored under that id whatever
    // the style.
    auto fill = [&] (const char* id) { return s.dials.at (id)->slider.findColour (juce::Slider::rotarySliderFillColourId); };

    auto& position = *s.dials.at ("position");
    EXPECT_EQ (position.label.getText(), "POSITION");
    EXPECT_EQ (position.slider.getTooltip(), "Scrub the selected source region. New grains follow a smoothed read head.");
    EXPECT_EQ (fill ("position"), Theme::mint);
    EXPECT_EQ (s.dials.at ("orbDecay")->label.getText(), "DECAY");
    EXPECT_EQ (fill ("orbDecay"), Theme::mod);
    EXPECT_EQ (fill ("kickTune"), Theme::drumVoices[0]);
    EXPECT_EQ (fill ("highTomRing"), Theme::drumVoices[3]);
    EXPECT_EQ (s.dials.at ("padShimmerSend")->label.getText(), "SHIMMER");
    EXPECT_EQ (fill ("padShimmerSend"), Theme::sendColours[1]);
    EXPECT_EQ (s.dials.at ("bassLP")->label.getText(), "HIGH CUT");

    // Indices count from 0, so index 3 is the fourth LFO or route and takes colour 3 % 3 = 0,
    // while index 5 takes colour 2. Route index 1 keeps its own colour, 1, which rules out one
    // fixed colour for the whole family.
    for (auto [family, index, first] : { std::tuple { "lfoPhase", 3, 0 }, { "lfoPhase", 5, 0 }, { "response", 3, 2 }, { "response", 1, 2 } })
    {
        const auto* id = OrvelProcessor::indexedId (family, index, first);
        EXPECT_EQ (fill (id), Theme::lfoColours[(size_t) (index % 3)]) << id;
        EXPECT_EQ (s.dials.at (id)->slider.getSliderStyle(), juce::Slider::LinearHorizontal) << id;
    }
    // These ids count from 1 instead: lfo4 has index 3 and colour 0, lfo6 has index 5 and colour
    // 2.
    EXPECT_EQ (fill ("lfo4Rate"), Theme::lfoColours[0]);
    EXPECT_EQ (s.choices.at ("lfo6Target")->box.findColour (juce::ComboBox::focusedOutlineColourId), Theme::lfoColours[2]);

    auto& envelope = s.choices.at ("envelope")->box;
    // The resting outline is mixed 55 percent of the way from the neutral line colour to the
    // accent; only the focused outline shows the accent in full.
    EXPECT_EQ (envelope.findColour (juce::ComboBox::outlineColourId), Theme::line.interpolatedWith (Theme::mint, 0.55f));
    EXPECT_EQ (envelope.findColour (juce::ComboBox::focusedOutlineColourId), Theme::mint);
    EXPECT_EQ (envelope.findColour (juce::ComboBox::backgroundColourId), Theme::panel);
    EXPECT_EQ (s.choices.at ("evolveBassWalls")->box.findColour (juce::ComboBox::focusedOutlineColourId), Theme::bass);
    auto& follow = s.choices.at ("followAtmosB");
    EXPECT_EQ (follow->label.getText(), "ATMOS B");
    EXPECT_EQ (follow->box.findColour (juce::ComboBox::focusedOutlineColourId), Theme::evolve);
    EXPECT_TRUE (follow->box.getTooltip().startsWith ("CHORD follows transitions."));
    EXPECT_EQ (s.presetBankChoice.findColour (juce::ComboBox::focusedOutlineColourId), Theme::library);

    EXPECT_EQ (s.switches.at ("orbAdsr")->findColour (juce::TextButton::buttonColourId), Theme::mod);
    EXPECT_EQ (s.switches.at ("textureBOn")->getButtonText(), "LAYER B ON");
    EXPECT_EQ (s.switches.at ("harmonyVoiceLead")->getTooltip(),
               "Keep each pad chord voice in the nearest octave to its previous note.");
    EXPECT_EQ (s.recordStemsButton.findColour (juce::TextButton::buttonColourId), Theme::alert);
    EXPECT_TRUE ((bool) s.recordStemsButton.getProperties()["primaryAccent"]);
    // A property that was never set reads as an empty var, which converts to false, so this holds
    // both for a button marked false and for one left unmarked.
    EXPECT_FALSE ((bool) s.clearTakeButton.getProperties()["primaryAccent"]);
    EXPECT_TRUE ((bool) s.asterismTabs[3].getProperties()["primaryAccent"]);
    EXPECT_EQ (s.asterismTabs[3].findColour (juce::TextButton::buttonColourId), Theme::asterismColours[3]);
    EXPECT_FALSE ((bool) s.layerSendsTab.getProperties()["primaryAccent"]);
    EXPECT_EQ (s.queueButtons[7].getButtonText(), "Queue 8");
    EXPECT_EQ (s.sceneMorphSlider.findColour (juce::Slider::thumbColourId), Theme::mod);
    EXPECT_EQ (s.seedEditor.findColour (juce::TextEditor::focusedOutlineColourId), Theme::coral);
}

// Pins the state of a freshly built surface. Nothing is clicked or laid out first, so these values
// have to come from construction alone.
TEST (OrvelSurface, OpensOnTheAsterismPageWithTheFirstViews)
{
    SurfaceScene scene;
    auto& surface = *scene.surface;
    EXPECT_EQ (surface.page, 1);
    EXPECT_EQ (surface.soundView, 0);
    EXPECT_EQ (surface.asterismView, 0);
    EXPECT_EQ (surface.modView, 0);
    EXPECT_EQ (surface.evolveView, 0);
    EXPECT_EQ (surface.drumsView, 0);
    EXPECT_EQ (surface.atmosphereEditLayer, 0);
    EXPECT_FALSE (surface.spaceToneView || surface.spaceReturnView || surface.spaceSendsView);
    EXPECT_FALSE (surface.waveformBrowserOpen);
    // The edited layer is index 0 while the combo box shows item id 1, again because id 0 means no
    // selection.
    EXPECT_EQ (surface.layerChoice.getSelectedId(), 1);
    EXPECT_EQ (surface.presetBankChoice.getSelectedId(), 100);
    EXPECT_EQ (surface.presetBankChoice.getNumItems(), 14);
    EXPECT_EQ (surface.presetNameButton.getButtonText(), "INIT / FELT HORIZON");

    // Every child but the two canvases waits hidden for the layout.
    EXPECT_TRUE (surface.sampleCanvas.isVisible());
    EXPECT_TRUE (surface.asterismCanvas.isVisible());
    // Three samples stand for the hidden children: a direct member, a dial from the map and a tile
    // from the list.
    EXPECT_FALSE (surface.tapeDeck.isVisible());
    EXPECT_FALSE (surface.dials.at ("position")->isVisible());
    EXPECT_FALSE (surface.presetTiles[0]->isVisible());
}

// The seed field takes at most four digits and shows the parameter's whole part.
TEST (OrvelSurface, SeedFieldTakesFourDigitsAndFollowsTheSeed)
{
    SurfaceScene scene;
    auto& field = scene.surface->seedEditor;
    setPlain (scene.processor, "seed", 4711.0f);
    EXPECT_EQ (field.getText(), "4711");

    // The field has to be empty first, since the four digits of 4711 would leave no room for more.
    // Passing false suppresses the change message, so clearing the text is not reported as an
    // edit.
    field.setText ({}, false);
    // Inserting at the caret goes through the input filter, which setText bypasses. The letter and
    // the dash are dropped first, leaving 123456, and only then is the text cut to four
    // characters. Cutting first would leave 12a3 and end as 123.
    field.insertTextAtCaret ("12a3-456");
    EXPECT_EQ (field.getText(), "1234");
}

// The crossfade and the morph read as a percentage towards B, halves away from zero.
TEST (OrvelSurface, CrossfadeAndMorphReadAsPercentTowardsB)
{
    SurfaceScene scene;
    for (auto* slider : { &scene.surface->textureBlendSlider, &scene.surface->sceneMorphSlider })
    {
        EXPECT_EQ (slider->getTextFromValue (0.35), "35% B");
        // 0.125 is exact in binary, so this is a true half: 12.5 becomes 13, where rounding to
        // even would give 12.
        EXPECT_EQ (slider->getTextFromValue (0.125), "13% B");
        // Typed text is read as a percentage even without the suffix, so 40 is divided by 100.
        EXPECT_DOUBLE_EQ (slider->getValueFromText ("40"), 0.4);
    }
    setPlain (scene.processor, "textureBlend", 0.35f);
    // The parameter holds a float, and 0.35f differs from the double 0.35 by about 6e-9, hence a
    // tolerance instead of equality.
    EXPECT_NEAR (scene.surface->textureBlendSlider.getValue(), 0.35, 1e-6);
}

// Works in two parts: the reader is first given files directly, then a surface is built over a
// prepared home to show that it loads the same kind of file itself.
TEST (OrvelSurface, FavouritesAreTheIdsOfTheFilesChildren)
{
    // createTempFile only picks an unused path, so the folder still has to be created.
    const auto folder = juce::File::createTempFile ("favourites");
    folder.createDirectory();

    // The text is a juce::String because the oversized case is assembled at run time. Its padding
    // alone comes to 16 * 20000 = 320,000 characters; the XML is well formed and holds id 4, so an
    // empty result can only come from the size limit.
    struct Case { const char* what; juce::String text; std::set<int> expected; };
    const Case cases[] {
        { "duplicates collapse, out-of-range ids stay", "<Favorites><Preset id=\"3\"/><Preset id=\"3\"/><Preset id=\"200\"/></Favorites>", { 3, 200 } },
        { "a child without an id adds 0, any tag counts", "<Root><Preset/><Other id=\"12\"/></Root>", { 0, 12 } },
        { "a document type is refused", "<!DOCTYPE Favorites [<!ENTITY x \"7\">]><Favorites><Preset id=\"5\"/></Favorites>", {} },
        { "malformed XML", "<Favorites><Preset id=\"5\">", {} },
        { "an oversized file", "<Favorites><Preset id=\"4\"/>" + juce::String::repeatedString ("<!-- padding -->", 20000) + "</Favorites>", {} },
    };
    // Each case overwrites the same file, so the reader has to go to the disk on each call and
    // keep nothing from the case before.
    for (auto& c : cases)
        EXPECT_EQ (OrvelSurface::readFavourites (writeFile (folder, "Favorites.xml", c.text)), c.expected) << c.what;
    EXPECT_TRUE (OrvelSurface::readFavourites (folder.getChildFile ("missing.xml")).empty());
    EXPECT_TRUE (OrvelSurface::readFavourites (folder).empty()) << "a folder in the file's place";
    // This folder lies outside any scoped home, so nothing else removes it. The checks above are
    // EXPECTs, which carry on after a failure, so this line is still reached.
    folder.deleteRecursively();

    // The surface reads the file of the user's application data when it is built.
    testing_support::ScopedTemporaryHome home;
    // The home has to be in place before the path is asked for, and the file written before the
    // surface is built, because the favourites are expected straight after construction.
    writeFile (OrvelSurface::favouritesFile().getParentDirectory(), "Favorites.xml",
               "<Favorites><Preset id=\"60\"/><Preset id=\"3\"/></Favorites>");
    EXPECT_EQ (OrvelSurface::favouritesFile(), home.folder.getChildFile (".config/OrvelGrain/Favorites.xml"));
    OrvelProcessor processor;
    OrvelSurface surface (processor);
    // A set sorts its ids, so the file's order of 60 then 3 is not kept.
    EXPECT_EQ (surface.favourites, (std::set<int> { 3, 60 }));
}

// Closing the editor disarms a pending MIDI learn and turns a running capture into the source.
TEST (OrvelSurface, ClosingDisarmsLearnAndFinishesTheCapture)
{
    SurfaceScene scene;
    auto& processor = scene.processor;
    processor.prepareToPlay (48000.0, 512);
    setPlain (processor, "playing", 1.0f);
    // Any value but -1 serves here, as -1 is what a disarmed target reads.
    processor.midiLearnTarget = 4;
    ASSERT_TRUE (processor.startResample (true));
    testing_support::renderBlocks (processor, 512, 20);
    // Counted after the capture has started and run, so the single extra step expected below
    // belongs to closing alone.
    const auto stepsBefore = processor.undoStack.size();

    // Destroys only the surface; the processor lives on, and its state shows what closing did.
    scene.surface.reset();

    EXPECT_EQ (processor.midiLearnTarget.load(), -1);
    EXPECT_FALSE (processor.resampling.load());
    // 20 blocks of 512 make 10,240 samples: closing keeps the whole capture, without trimming or
    // padding it.
    EXPECT_EQ (processor.currentSample()->buffer.getNumSamples(), 20 * 512);
    EXPECT_TRUE (processor.currentSample()->name.startsWith ("Recording "));
    EXPECT_EQ (processor.undoStack.size(), stepsBefore + 1);

    // With no capture running, closing leaves the sample alone.
    const auto sample = processor.currentSample();
    {
        OrvelSurface again (processor);
    }
    // Compares the sample's identity, not its contents, so replacing it with an equal copy would
    // also fail.
    EXPECT_EQ (processor.currentSample(), sample);
    processor.releaseResources();
}

TEST (OrvelSurface, ReplacedWaveformIsNoLongerAPreset)
{
    SurfaceScene scene;
    auto& processor = scene.processor;
    processor.preset = 7;
    scene.surface->userPresetName = "Evening";
    setPlain (processor, "source", 1.0f);
    // Counted after the set-up, so whatever setPlain may add to the history does not enter the
    // comparison.
    const auto steps = processor.undoStack.size();

    scene.surface->waveformReplaced();

    EXPECT_EQ (processor.preset.load(), -1);
    EXPECT_TRUE (scene.surface->userPresetName.isEmpty());
    EXPECT_EQ (plainValue (processor, "source"), 0.0f) << "the grains play the new sample";
    // An ASSERT, because back() on an empty history is undefined.
    ASSERT_EQ (processor.undoStack.size(), steps + 1) << "one gesture, one step";
    // The step bears the name of the source parameter, so the undo entry is the one made by
    // switching the source back to 0.
    EXPECT_EQ (processor.undoStack.back().label, processor.parameters.getParameter ("source")->getName (128));
}
