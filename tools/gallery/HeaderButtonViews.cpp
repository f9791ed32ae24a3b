// Gallery views of the header, dice and transport buttons in every state.
#include "Gallery.h"
#include "GalleryBoard.h"

#include "editor/OrvelDiceButton.h"
#include "editor/OrvelHeaderButton.h"
#include "editor/OrvelTransportButton.h"
#include "editor/Theme.h"

namespace
{
// Builds one board showing the header, dice and transport buttons, with a row per button and a
// cell per state. Each cell makes a new button, hands it to galleryInState with its flags and its
// class's painter, and adds the result at a fixed size. The flags are positional, in the order on,
// over, down, enabled, focused, so the tables depend on that order.
struct State { const char* caption; ButtonFlags flags; };
}

GALLERY_VIEW ("header-buttons", GallerySize::natural (940, 950))
{
    auto board = std::make_unique<GalleryBoard> ("Header, dice and transport buttons (editor sizes, 44 px high)");
    // "down" sets the over flag as well, because a mouse press happens with the pointer on the
    // button.
    const State headerStates[] {
        { "off", { false, false, false, true, false } }, { "on", { true, false, false, true, false } },
        { "hover", { false, true, false, true, false } }, { "down", { false, true, true, true, false } },
        { "focused", { false, false, false, true, true } }, { "on focused", { true, false, false, true, true } },
        { "on hover", { true, true, false, true, false } } };

    struct Header { const char* text; juce::uint32 accent; bool solid; int width; };
    // Accents are ARGB numbers, turned into juce::Colour when the button is made; the leading ff
    // makes each one opaque.
    const Header headers[] { { "EDIT", 0xff73bddc, false, 88 }, { "PERFORM", 0xffb1a1e3, false, 116 },
                             { "MENU", 0xffe2bc72, true, 88 }, { "INIT", 0xff91c9b5, true, 60 } };
    for (auto& h : headers)
    {
        // The first operand has to be a juce::String, since two char pointers cannot be added.
        // MENU gives "MENU (solid)", EDIT gives "EDIT (outlined)".
        board->startRow (juce::String (h.text) + (h.solid ? " (solid)" : " (outlined)"));
        for (auto& s : headerStates)
            board->add (s.caption, galleryInState (std::make_unique<OrvelHeaderButton> (h.text, juce::Colour (h.accent), h.solid),
                                                   s.flags, galleryFacePainter<OrvelHeaderButton>()), h.width, 44);
    }

    board->startRow ("DICE");
    // Each element names State because the type of a bare braced list cannot be deduced in a
    // range-for.
    for (auto& s : { State { "normal", { false, false, false, true, false } }, State { "hover", { false, true, false, true, false } },
                     State { "down", { false, true, true, true, false } }, State { "focused", { false, false, false, true, true } } })
        board->add (s.caption, galleryInState (std::make_unique<OrvelDiceButton>(), s.flags, galleryFacePainter<OrvelDiceButton>()), 70, 44);

    const State transportStates[] {
        { "normal", { false, false, false, true, false } }, { "hover", { false, true, false, true, false } },
        { "down", { false, true, true, true, false } }, { "focused", { false, false, false, true, true } },
        { "disabled", { false, false, false, false, false } } };
    struct Transport { const char* text; int kind; int width; };
    // The second value selects the button's kind and the first is just its text, so "STOP 12s" is
    // still the stop kind.
    const Transport transports[] { { "PLAY", OrvelTransportButton::play, 82 }, { "PAUSE", OrvelTransportButton::pause, 82 },
                                   { "RECORD", OrvelTransportButton::record, 96 }, { "STOP 12s", OrvelTransportButton::stop, 96 } };
    for (auto& t : transports)
    {
        board->startRow (t.text);
        for (auto& s : transportStates)
            board->add (s.caption, galleryInState (std::make_unique<OrvelTransportButton> (t.text, t.kind), s.flags,
                                                   galleryFacePainter<OrvelTransportButton>()), t.width, 44);
    }
    return board;
}
