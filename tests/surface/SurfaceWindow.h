// The surface inside an editor on the desktop, with HOME in a fresh folder, for tests that drive
// its buttons, menus and dialogs and look at the files they write.
#pragma once

#include <JuceHeader.h>
#include <gtest/gtest.h>

#include "AlertAnswers.h"
#include "TestSupport.h"
#include "core/OrvelProcessor.h"
#include "editor/OrvelMenuPanel.h"
#include "editor/WindowDriver.h"
#include "surface/OrvelSurface.h"

namespace surface_window
{
using alert_answers::answerAlert;
using alert_answers::currentAlert;

// Every name in `folder`, hidden ones included, sorted.
inline juce::StringArray entries (const juce::File& folder)
{
    juce::StringArray names;
    for (auto& file : folder.findChildFiles (juce::File::findFilesAndDirectories, false, "*"))
        names.add (file.getFileName());
    names.sort (false);
    return names;
}

struct Scene
{
    testing_support::ScopedTemporaryHome home;
    window_driver::Window window { 1180, 760 };
    OrvelProcessor processor;
    window_driver::StubEditor editor { processor };
    OrvelSurface surface { processor };

    explicit Scene (int page = OrvelSurface::sound)
    {
        editor.setBounds (0, 0, 1180, 760);
        window.top.addAndMakeVisible (editor);
        surface.page = page;
        surface.setBounds (20, 20, 1140, 720);
        editor.addAndMakeVisible (surface);
        surface.layout();
    }

    ~Scene()
    {
        if (auto* alert = currentAlert())
            alert->exitModalState (0);
    }

    juce::File bank (const juce::String& name) const { return home.folder.getChildFile (".config/OrvelGrain/" + name); }

    // The menu the surface opened, once it is on screen.
    OrvelMenuPanel* menu()
    {
        testing_support::pumpMessagesUntil ([this] { return surface.openMenu != nullptr; }, 2000);
        return surface.openMenu.getComponent();
    }

    // The row of the menu's shown level whose item text is `text`; -1 when there is none.
    static int row (OrvelMenuPanel& panel, const juce::String& text)
    {
        for (size_t i = 0; i < panel.visible.size(); ++i)
            if (panel.visible[i]->text == text)
                return (int) i;
        return -1;
    }

    // Clicks the item `text` of the open menu; false when it is not shown.
    bool choose (const juce::String& text)
    {
        auto* panel = menu();
        if (panel == nullptr)
            return false;
        const int index = row (*panel, text);
        if (index < 0)
            return false;
        const bool opensLevel = ! panel->visible[(size_t) index]->sub.empty();
        window.click (*panel->rowButtons[(size_t) index]);
        if (! opensLevel)
            testing_support::pumpMessagesUntil ([this] { return surface.openMenu == nullptr; }, 2000);
        return true;
    }

    // The naming dialog, once it holds the keyboard.
    juce::AlertWindow* dialog()
    {
        testing_support::pumpMessagesUntil ([this]
        {
            auto* d = surface.nameDialog.get();
            if (d == nullptr || ! d->isCurrentlyModal() || d->getTextEditor ("name") == nullptr)
                return false;
            // The window manager hands the keyboard over in its own time.
            auto* field = d->getTextEditor ("name");
            if (! field->hasKeyboardFocus (false))
            {
                d->toFront (true);
                field->grabKeyboardFocus();
            }
            return field->hasKeyboardFocus (false);
        }, 5000);
        // The field takes its proposed name from a value whose update arrives on the message loop.
        testing_support::pumpMessages (50);
        return surface.nameDialog.get();
    }

    // Types into the naming dialog's field, replacing what it proposed, then ends it with `key`.
    void answerDialog (const juce::String& text, int key = juce::KeyPress::returnKey)
    {
        auto* d = dialog();
        ASSERT_NE (d, nullptr);
        ASSERT_TRUE (d->getTextEditor ("name")->hasKeyboardFocus (false)) << "the name field never got the keyboard";
        auto* field = d->getTextEditor ("name");
        EXPECT_EQ (field->getHighlightedRegion().getLength(), field->getTotalNumChars()) << "the proposed name is selected";
        for (auto c : text)  // the first key replaces the proposed name
            field->keyPressed (juce::KeyPress ((int) c, {}, c));
        if (text.isEmpty())
            field->keyPressed (juce::KeyPress (juce::KeyPress::deleteKey));
        field->keyPressed (juce::KeyPress (key));
        // The surface hears the answer on the message loop's next turn and then hides the dialog.
        juce::Component::SafePointer<juce::AlertWindow> answered (d);
        EXPECT_TRUE (testing_support::pumpMessagesUntil ([answered] { return answered == nullptr || ! answered->isVisible(); }, 5000));
    }
};
}
