// The LIBRARY page's tile menus: a preset loads, auditions at the audition level or changes its
// favourite mark; a factory source previews over the output, loads as the grains' source or stops
// its preview.
#include "surface/OrvelSurface.h"

#include "core/OrvelProcessor.h"
#include "editor/OrvelMenuPanel.h"

// Needs the tiles to exist already, as it walks the two containers once. A tile's index is its
// preset or source number and is captured by value, so it holds after the loop has ended.
void OrvelSurface::buildTileMenus()
{
    for (size_t p = 0; p < presetTiles.size(); ++p)
        presetTiles[p]->onClick = [this, p] { showPresetTileMenu ((int) p); };
    for (size_t s = 0; s < sourceTiles.size(); ++s)
        sourceTiles[s]->onClick = [this, s] { showSourceTileMenu ((int) s); };
}

// Opens the menu and returns; the choice arrives later through the callback. The item ids 1 to 3
// must match the cases in presetTileChosen.
void OrvelSurface::showPresetTileMenu (int preset)
{
    juce::PopupMenu menu;
    menu.addItem (1, "Load");
    menu.addItem (2, "Preview at audition level");
    // The wording reflects the set at the moment of opening. The choice itself toggles, so it
    // looks the preset up again.
    menu.addItem (3, favourites.count (preset) != 0 ? "Remove favorite" : "Add favorite");
    // The surface may be deleted while the menu is open. The safe pointer then becomes null and
    // the callback does nothing, whereas a captured this would dangle.
    juce::Component::SafePointer<OrvelSurface> surface (this);
    // The source menu stores its result in the same openMenu field, so opening either menu
    // replaces what the other left there.
    openMenu = OrvelMenuPanel::show (menu, juce::PopupMenu::Options().withTargetComponent (presetTiles[(size_t) preset].get()),
                                     [surface, preset] (int id)
                                     {
                                         if (surface != nullptr)
                                             surface->presetTileChosen (preset, id);
                                     },
                                     {});
}

void OrvelSurface::presetTileChosen (int preset, int id)
{
    // An id without a case changes nothing.
    switch (id)
    {
        case 1:
            // A pending audition becomes its own undo step before the load adds one.
            processor.keepPreview();
            loadPreset (preset);
            break;
        case 2:
            auditionPreset (preset);
            break;
        case 3:
            // erase() returns the number of entries removed, so zero means the preset was not a
            // favourite and is added now. The set is then written out after either change.
            if (favourites.erase (preset) == 0)
                favourites.insert (preset);
            writeFavourites();
            break;
        default:
            break;
    }
}

void OrvelSurface::auditionPreset (int preset)
{
    // A chain of auditions always starts from the sound before the first one.
    if (processor.previewBase != nullptr)
        processor.revertPreview();
    // Has to come before the load, since afterwards the sound to return to would already be
    // replaced.
    processor.beginPreview();
    loadPreset (preset);
    // An audition should be heard at once, so playback is switched on if the parameter exists.
    if (auto* playing = processor.parameterTable.parameter ("playing"))
    {
        playing->beginChangeGesture();
        // The host works with normalised values, hence the conversion of 1.0. The begin and end
        // calls around it let the host record the change as one complete gesture.
        playing->setValueNotifyingHost (playing->convertTo0to1 (1.0f));
        playing->endChangeGesture();
    }
    postStatus ("Previewing / KEEP accepts this sound / REVERT restores your previous sound");
}

// Built like the preset menu, with the same guard against a deleted surface; the ids 1 to 3 match
// the cases in sourceTileChosen.
void OrvelSurface::showSourceTileMenu (int source)
{
    juce::PopupMenu menu;
    menu.addItem (1, "Preview source");
    menu.addItem (2, "Load into Sound");
    menu.addItem (3, "Stop preview");
    juce::Component::SafePointer<OrvelSurface> surface (this);
    openMenu = OrvelMenuPanel::show (menu, juce::PopupMenu::Options().withTargetComponent (sourceTiles[(size_t) source].get()),
                                     [surface, source] (int id)
                                     {
                                         if (surface != nullptr)
                                             surface->sourceTileChosen (source, id);
                                     },
                                     {});
}

void OrvelSurface::sourceTileChosen (int source, int id)
{
    switch (id)
    {
        case 1:
        {
            // Text returned by the processor takes precedence and is posted as it is; an empty
            // result means the standard message is shown.
            const auto text = processor.previewFactorySource (source);
            postStatus (text.isNotEmpty() ? text : "Previewing source without replacing your sound");
            break;
        }
        case 2:
            // The preview is stopped first, so it does not go on sounding over the source being
            // loaded.
            processor.stopWaveformPreview();
            loadWaveform (source);
            break;
        case 3:
            processor.stopWaveformPreview();
            break;
        default:
            break;
    }
}
