// Shape presets of the collision field: ".orvelshape" files holding the collision outline element.
#include "surface/AsterismCanvas.h"

#include "content/OrvelFiles.h"
#include "core/BoundedXml.h"
#include "core/OrvelProcessor.h"

namespace
{
const char* const shapeExtension = ".orvelshape";
const char* const invalidPreset = "Invalid shape preset.";
const char* const cannotSave = "Could not save the shape preset.";

// The name the user typed must name a visible file of its own: not empty, not hidden (which also
// refuses "." and ".."), no separator. The framework has already resolved ".." inside the path.
bool plainName (const juce::File& file)
{
    const auto name = file.getFileName();
    return file.getFullPathName().startsWithChar ('/') && name.isNotEmpty() && ! name.startsWithChar ('.')
        && ! name.containsAnyOf ("/\\");
}
}

juce::File AsterismCanvas::shapeFolder()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
        .getChildFile ("OrvelGrain")
        .getChildFile ("Shapes");
}

void AsterismCanvas::chooseShapeFile (bool save)
{
    const auto folder = shapeFolder();
    folder.createDirectory();  // a folder that cannot be made leaves the chooser where it starts

    shapeChooser = std::make_unique<juce::FileChooser> (save ? "Save collision shape" : "Load collision shape", folder,
                                                        juce::String ("*") + shapeExtension);
    const int flags = save ? juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                                 | juce::FileBrowserComponent::warnAboutOverwriting
                           : juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles;
    juce::Component::SafePointer<AsterismCanvas> canvas (this);
    shapeChooser->launchAsync (flags, [canvas, save] (const juce::FileChooser& chooser)
    {
        if (canvas != nullptr)
            canvas->shapeFileChosen (save, chooser.getResult());
    });
}

void AsterismCanvas::shapeFileChosen (bool save, const juce::File& chosen)
{
    if (chosen == juce::File())
        return;

    if (save)
    {
        // The chooser warned about the name as typed; the extension is forced afterwards, so a
        // different file that already holds the forced name is asked about here, never replaced unasked.
        const auto target = chosen.withFileExtension (shapeExtension);
        if (! plainName (chosen) || target.isDirectory())
            warn (cannotSave);
        else if (target != chosen && target.exists())
        {
            juce::Component::SafePointer<AsterismCanvas> canvas (this);
            juce::AlertWindow::showOkCancelBox (juce::MessageBoxIconType::WarningIcon, "Collision shape",
                                                "\"" + target.getFileName() + "\" already exists. Replace it?", "Replace",
                                                "Cancel", this,
                                                juce::ModalCallbackFunction::create ([canvas, target] (int result)
                                                {
                                                    if (canvas != nullptr && result == 1)
                                                        canvas->writeShapeFile (target);
                                                }));
        }
        else
            writeShapeFile (target);
    }
    else
    {
        // Outside input: a regular file of at most maxShapeFileBytes, read through the bounded
        // reader; every refusal reads the same and changes nothing.
        const auto element = OrvelFiles::isRegularFile (chosen) ? BoundedXml::readFile (chosen, maxShapeFileBytes) : nullptr;
        const auto outline = OrvelProcessor::parseOutline (element.get());
        if (outline.count == 0 || ! processor.setCollisionOutline (outline))
            warn (invalidPreset);
    }
    repaint();
}

void AsterismCanvas::writeShapeFile (const juce::File& target)
{
    const auto text = OrvelProcessor::outlineXml (processor.collisionOutline())->toString();
    const auto* bytes = text.toRawUTF8();
    if (! OrvelFiles::writeReplacing (target, bytes, std::strlen (bytes)))
        warn (cannotSave);
    repaint();
}
