#pragma once

#include "editor/EditorColours.h"
#include "editor/EditorLayout.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

// The note-value selector of one tap. Closed, it draws its own note text; a
// press opens a list that the editor draws from an image and routes the mouse
// to (the list is no component). It follows its parameter through its own
// listener and writes the parameter itself.
class CustomDropdown : public juce::ComboBox,
                       public juce::ComboBox::Listener,
                       public juce::AudioProcessorValueTreeState::Listener
{
public:
    CustomDropdown (juce::AudioProcessorValueTreeState& valueTreeState, const juce::String& parameterId,
                    const juce::Image& openListImage, const juce::Image& hoverRowImage);
    ~CustomDropdown() override;

    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    void comboBoxChanged (juce::ComboBox* box) override;
    void parameterChanged (const juce::String& parameterID, float newValue) override;

    // The list's area has the layout's list size, in the parent's coordinates.
    void setPopupPosition (int x, int y);

    // "Arial" bold at the list's text height, which the editor's fonts draw in
    // the compiled-in Liberation Sans Bold.
    static juce::Font getListFont();

    // The text of note choice `index` (0 is "off"); empty outside 0..18.
    static juce::String getNoteText (int index);

    // The first row (0..getNumItems() - 1) whose 13 px band holds the parent y; -1 if none.
    int getRowAt (int parentY) const;

    void openPopup();
    void closePopup();
    void updateHoveredRow (const juce::MouseEvent& e);
    void selectRowAt (const juce::MouseEvent& e);

    bool isOpen = false;
    juce::Rectangle<int> popupArea;
    juce::Image openListImage;
    juce::Image hoverRowImage;
    int hoveredRow = -1;
    juce::Colour textColour { EditorColours::text };
    int listTextX = 0;
    int listTextY = 0;
    juce::AudioProcessorValueTreeState& valueTreeState;
    juce::String parameterId;

    static constexpr int rowHeight = EditorLayout::listRowSpacing;

private:
    void followParameter();
    void repaintList (int previousRow);

    // Parameter changes from other threads arrive here and are shown on the
    // message thread; the updater cancels itself when the dropdown goes.
    struct ParameterUpdate : juce::AsyncUpdater
    {
        explicit ParameterUpdate (CustomDropdown& d) : dropdown (d) {}
        void handleAsyncUpdate() override { dropdown.followParameter(); }
        CustomDropdown& dropdown;
    };

    ParameterUpdate parameterUpdate { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CustomDropdown)
};
