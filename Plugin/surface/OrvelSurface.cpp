// The surface's members, construction, destruction and the favourites it reads.
#include "surface/OrvelSurface.h"

#include "content/OrvelFiles.h"
#include "core/BoundedXml.h"
#include "core/OrvelProcessor.h"

const char* const OrvelSurface::pageNames[11] { "SOUND", "ASTERISM", "LAYERS", "DRUMS", "MIXER", "SPACE",
                                                "TAPE", "MOD", "EVOLVE", "PHRASE", "LIBRARY" };

OrvelSurface::OrvelSurface (OrvelProcessor& p)
    : processor (p), sampleCanvas (p), asterismCanvas (p), tapeDeck (p), waveformBrowser (p)
{
    setLookAndFeel (&look);
    setWantsKeyboardFocus (true);
    // paint fills every pixel with the background, so nothing beneath needs painting.
    setOpaque (true);

    addAndMakeVisible (sampleCanvas);
    addAndMakeVisible (asterismCanvas);
    addHidden (tapeDeck);
    addHidden (waveformBrowser);

    // Children are added in this order, so later ones lie in front where they overlap.
    buildAtmosphereControls();
    buildViewTabs();
    buildDrumStepGrid();
    buildParameterControls();
    buildPhraseGrid();
    buildLibrarySearch();
    buildListedChoicesAndSwitches();
    buildActionButtons();
    buildSceneMorphSlider();
    buildPresetLibraryControls();
    favourites = readFavourites (favouritesFile());
    buildLibraryButtons();
    buildTilesAndStrips();
    buildSeedEditor();
    styleControls();
    buildFileActions();
    buildLibraryHandlers();
    buildCommands();
    buildTileMenus();

    startTimerHz (30);
}

OrvelSurface::~OrvelSurface()
{
    presetPicker.reset();
    // A learn left armed would bind the next controller to a control nobody sees any more.
    processor.midiLearnTarget = -1;
    stopTimer();
    // A capture running when the editor closes is finished, not lost: it becomes the source.
    if (processor.resampling)
    {
        processor.resampling = false;
        processor.finishRecording();
    }
    setLookAndFeel (nullptr);
}

void OrvelSurface::addHidden (juce::Component& component)
{
    component.setVisible (false);
    addChildComponent (component);
}

void OrvelSurface::waveformReplaced()
{
    processor.preset = -1;
    userPresetName.clear();
    if constexpr (OrvelProcessor::isApplicationBuild)
    {
        // A new sample is the grains' source: "Sample", not the live input.
        if (auto* source = processor.parameterTable.parameter ("source"))
        {
            source->beginChangeGesture();
            source->setValueNotifyingHost (source->convertTo0to1 (0.0f));
            source->endChangeGesture();
        }
    }
}

juce::File OrvelSurface::favouritesFile()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
        .getChildFile ("OrvelGrain")
        .getChildFile ("Favorites.xml");
}

std::set<int> OrvelSurface::readFavourites (const juce::File& file)
{
    // The file is outside input: a pipe or device would block, a huge or entity-laden document
    // would exhaust memory. Anything refused is no favourites, silently.
    std::set<int> ids;
    if (! file.existsAsFile() || ! OrvelFiles::isRegularFile (file))
        return ids;
    if (auto root = BoundedXml::readFile (file, maxFavouritesBytes))
        for (auto* child : root->getChildIterator())
            ids.insert (child->getIntAttribute ("id"));
    return ids;
}
