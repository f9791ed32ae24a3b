// Gallery views of the main menu open over the editor at both sizes: as the plug-in shows it,
// and with the application's items (a stand-in for the application's own hook).
#include "Gallery.h"

#include "core/OrvelProcessor.h"
#include "editor/OrvelEditor.h"

namespace
{
class MainMenuScene : public juce::Component
{
public:
    MainMenuScene (GalleryContext& context, bool application)
    {
        editor.reset (dynamic_cast<OrvelEditor*> (processor.createEditor()));
        addAndMakeVisible (*editor);
        setBounds (context.bounds);
        if (application)
            editor->addMenuItems = [] (juce::PopupMenu& menu)
            {
                menu.addItem (1000, "Audio / MIDI settings...");
                juce::PopupMenu sizes;
                sizes.addItem (1001, "1260 x 800");
                sizes.addItem (1002, "760 x 600");
                menu.addSubMenu ("Window size", sizes);
            };
        editor->showMenu();
    }
    ~MainMenuScene() override { editor.reset(); }
    void resized() override { editor->setBounds (getLocalBounds()); }

    OrvelProcessor processor;
    std::unique_ptr<OrvelEditor> editor;
};
}

GALLERY_VIEW ("main-menu-plugin", GallerySize::editor())
{
    return std::make_unique<MainMenuScene> (context, false);
}

GALLERY_VIEW ("main-menu-application", GallerySize::editor())
{
    return std::make_unique<MainMenuScene> (context, true);
}
