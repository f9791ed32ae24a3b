// A modal two-level chooser inside the editor window: categories, then the entries of one. It
// knows nothing of presets; its owner supplies the banks and gives the chosen id its meaning.
// The owner keeps it in a unique pointer: dismissing only closes it, the owner deletes it.
#pragma once

#include <JuceHeader.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

class OrvelPresetPicker : public juce::Component,
                          private juce::ComponentListener
{
public:
    struct Entry
    {
        int id = 0;  // handed to onChoose
        juce::String name;
        bool ticked = false;
        bool enabled = true;  // a disabled entry is greyed and cannot be chosen
    };

    struct Bank
    {
        juce::String name;  // the category row and, once open, the card title
        std::vector<Entry> entries;
        bool ticked = false;  // holds the current item
    };

    // Covers `host` at once and becomes modal, with the card under `anchor`.
    OrvelPresetPicker (juce::Component& host, juce::Component& anchor, std::vector<Bank> banks,
                       std::function<void (int)> onChoose);
    ~OrvelPresetPicker() override;

    void refresh();
    void activate (int row);
    // Closes without calling back; the picker stays allocated and inert.
    void dismiss();

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void resized() override;

    // A row of the card. A disabled entry stays focusable (the framework refuses focus to disabled
    // components) and is drawn greyed instead; choosing it does nothing.
    class Row : public juce::TextButton
    {
    public:
        void paintButton (juce::Graphics&, bool highlighted, bool down) override;
        bool selectable = true;
    };

    // The picker's state, open to its tests and the review gallery.
    juce::WeakReference<juce::Component> host;
    juce::WeakReference<juce::Component> anchor;
    std::vector<Bank> banks;
    std::function<void (int)> onChoose;
    juce::Rectangle<int> card;
    juce::Component rowHolder;
    juce::Viewport viewport;
    std::vector<std::unique_ptr<Row>> rows;
    juce::TextButton backButton { "BACK" }, closeButton { "CLOSE" };
    juce::Label title;
    int bankIndex = -1;  // -1 while the categories are shown

private:
    void componentMovedOrResized (juce::Component&, bool wasMoved, bool wasResized) override;
    int shownCount() const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OrvelPresetPicker)
};
