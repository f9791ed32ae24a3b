// Gallery views of the surface's preset and file traffic at both editor sizes: the picker's User
// bank with saved presets, the naming dialogs of a preset and a waveform save, the factory
// waveform menu, the SAVE WAV menu, the LIBRARY tiles' menus and the MIDI-learn menu.
#include "Gallery.h"

#include "core/OrvelProcessor.h"
#include "editor/OrvelPresetPicker.h"
#include "editor/Theme.h"
#include "surface/OrvelSurface.h"

#include <cstdlib>

namespace
{
// The surface filling an editor of its own, with HOME pointed at a scratch folder while the
// view is built, so the user banks it reads are the view's own.
struct ProcessorHolder
{
    // Base classes are constructed in the order they are listed, so keeping the processor in a
    // base ahead of AudioProcessorEditor means it exists when the editor's constructor takes a
    // reference to it, and outlives the editor on the way down.
    OrvelProcessor processor;
};

// An editor that stands in for the real one around a surface, so menus, pickers and dialogs have a
// parent to open in. The order is fixed: the constructor redirects HOME and lays out the SOUND
// page, a table entry then puts files, samples or state in place and opens its menu, and the
// destructor closes what was opened before it restores HOME and deletes the scratch folder.
class SurfaceScene : private ProcessorHolder,
                     public juce::AudioProcessorEditor
{
public:
    using ProcessorHolder::processor;

    explicit SurfaceScene (GalleryContext& context) : juce::AudioProcessorEditor (ProcessorHolder::processor)
    {
        // Copied into a String before setenv runs, because the pointer from getenv may not survive
        // a change to the environment.
        if (const char* home = std::getenv ("HOME"))
            previousHome = home;
        // The environment belongs to the whole process, so other code that looks up HOME also gets
        // the scratch folder until the destructor puts the old value back.
        setenv ("HOME", scratch.getFullPathName().toRawUTF8(), 1);
        setBounds (context.bounds);
        addAndMakeVisible (surface);
        surface.page = OrvelSurface::sound;
        // Leaves room for the editor's own rows above and below: 800 high less 60 and 104 gives
        // the surface 636.
        surface.setBounds (getLocalBounds().withTrimmedTop (60).withTrimmedBottom (104));
        surface.layout();
        // Multiplies before dividing to keep integer precision: x is 404 at width 1260 and 243 at
        // width 760.
        presetButton.setBounds (404 * getWidth() / 1260, 8, 304, 44);
        addAndMakeVisible (presetButton);
    }

    ~SurfaceScene() override
    {
        // The picker was opened with a pointer to presetButton, which is declared after the
        // surface and so is destroyed before it. Closing the picker here keeps it from outliving
        // the button.
        surface.presetPicker.reset();
        // showNameDialog made the dialog a child of this scene while the surface kept ownership,
        // so it is detached here before the surface goes.
        if (surface.nameDialog != nullptr)
            removeChildComponent (surface.nameDialog.get());
        setenv ("HOME", previousHome.toRawUTF8(), 1);
        scratch.deleteRecursively();
    }

    void paint (juce::Graphics& g) override { g.fillAll (Theme::bg); }

    // Only forms the path, under the same folder that HOME names while the scene lives. Nothing is
    // created on disk.
    juce::File bank (const juce::String& name) const { return scratch.getChildFile (".config/OrvelGrain/" + name); }

    // The naming dialog inside the picture, centred over the surface as it opens on screen.
    void showNameDialog (bool preset, bool region)
    {
        juce::File root, target;
        // On false there is no dialog to place and the picture shows the bare surface. The two
        // files are needed for the call alone, as nothing is saved from here.
        if (! surface.prepareNameDialog (preset, region, root, target))
            return;
        auto& dialog = *surface.nameDialog;
        addAndMakeVisible (dialog);
        // Surface and dialog are both children of this scene, so the surface's centre needs no
        // conversion.
        dialog.setCentrePosition (surface.getBounds().getCentre());
        if (auto* field = dialog.getTextEditor ("name"))
            field->selectAll();
    }

    // A fresh Uuid gives each scene its own folder, so saved presets from one picture cannot show
    // up in another. It is a member initialiser because the constructor body already needs the
    // path.
    juce::File scratch = juce::File::getSpecialLocation (juce::File::tempDirectory)
                             .getChildFile ("orvel-gallery-home-" + juce::Uuid().toString());
    juce::String previousHome;
    OrvelSurface surface { ProcessorHolder::processor };
    juce::TextButton presetButton { "Dusk" };
};

void registerViews()
{
    struct Entry { const char* name; std::function<void (SurfaceScene&)> setUp; };
    static const Entry entries[] {
        { "surface-preset-picker-user-bank", [] (SurfaceScene& s)
            {
                // The files must be in place before showPresetMenu, after the constructor has
                // moved HOME, or they would miss the bank that the picker reads.
                s.bank ("Presets").createDirectory();
                for (auto* name : { "Aurora", "Dusk", "Dusk(2)", "Night Ferry", "slow tide" })
                    s.bank ("Presets").getChildFile (juce::String (name) + ".orvelgrain").replaceWithText ("x");
                s.surface.userPresetName = "Dusk";
                s.surface.showPresetMenu (&s.presetButton);
                // Used without a null check, so showPresetMenu has to come first and leave a
                // picker behind.
                s.surface.presetPicker->activate (12);
            } },
        { "surface-preset-picker-empty-user-bank", [] (SurfaceScene& s)
            {
                s.surface.showPresetMenu (&s.presetButton);
                s.surface.presetPicker->activate (12);
            } },
        { "surface-name-dialog-preset", [] (SurfaceScene& s)
            {
                s.surface.userPresetName = "Dusk";
                s.showNameDialog (true, false);
            } },
        { "surface-name-dialog-waveform", [] (SurfaceScene& s)
            {
                // Gives the region save a waveform to work on before the dialog is prepared.
                s.processor.loadFactorySample (0);
                s.showNameDialog (false, true);
            } },
        { "surface-waveform-menu", [] (SurfaceScene& s)
            {
                s.processor.loadFactorySample (14);
                s.surface.showWaveformMenu();
            } },
        { "surface-waveform-menu-bank", [] (SurfaceScene& s)
            {
                s.processor.loadFactorySample (14);
                s.surface.showWaveformMenu();
                // The menu is reached through a pointer that may be empty. In that case the step
                // into the submenu is skipped.
                if (auto* panel = s.surface.openMenu.getComponent())
                    panel->activate (1);
            } },
        { "surface-save-wav-menu", [] (SurfaceScene& s)
            {
                s.processor.loadFactorySample (0);
                s.surface.showSaveWavMenu();
            } },
        { "surface-save-wav-menu-no-sample", [] (SurfaceScene& s) { s.surface.showSaveWavMenu(); } },
        { "surface-library-preset-tile-menu", [] (SurfaceScene& s)
            {
                // Stars the same preset whose tile menu is opened below, so the menu is drawn for
                // a favourite.
                s.surface.favourites = { 3 };
                s.surface.page = OrvelSurface::library;
                // The constructor laid out the SOUND page, so a change of page needs a second
                // layout before a menu is placed on it.
                s.surface.layout();
                s.surface.showPresetTileMenu (3);
            } },
        { "surface-library-source-tile-menu", [] (SurfaceScene& s)
            {
                s.surface.page = OrvelSurface::library;
                s.surface.layout();
                s.surface.showSourceTileMenu (4);
            } },
        { "surface-midi-learn-menu", [] (SurfaceScene& s)
            {
                s.surface.page = OrvelSurface::mixer;
                s.surface.layout();
                s.surface.midiLearnPressed();
            } },
    };
    for (auto& entry : entries)
    {
        auto setUp = entry.setUp;
        registerGalleryView (entry.name, GallerySize::editor(), [setUp] (GalleryContext& context) -> std::unique_ptr<juce::Component>
        {
            // setUp relies on the redirected HOME and the first layout, so the scene is fully
            // constructed before it runs.
            auto scene = std::make_unique<SurfaceScene> (context);
            setUp (*scene);
            return scene;
        });
    }
}

// The comma expression runs the registration for its side effect during static initialisation and
// leaves 0 as the value.
const int registered = (registerViews(), 0);
}
