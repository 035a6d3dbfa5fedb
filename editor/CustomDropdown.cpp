#include "editor/CustomDropdown.h"

#include "editor/EditorLayout.h"
#include "editor/ModeToggle.h"
#include "editor/VELLOTAPAudioProcessorEditor.h"
#include "processor/ParameterLayout.h"

namespace
{
const juce::StringArray& noteNames()
{
    static const auto names = noteChoiceNames();
    return names;
}

VELLOTAPAudioProcessorEditor* findEditor (juce::Component& c)
{
    return dynamic_cast<VELLOTAPAudioProcessorEditor*> (c.getParentComponent());
}

juce::Point<int> positionInParent (juce::Component& c, const juce::MouseEvent& e)
{
    if (auto* parent = c.getParentComponent())
        return e.getEventRelativeTo (parent).getPosition();
    return e.getPosition();
}
} // namespace

CustomDropdown::CustomDropdown (juce::AudioProcessorValueTreeState& state, const juce::String& id,
                                const juce::Image& listImage, const juce::Image& rowImage)
    : openListImage (listImage), hoverRowImage (rowImage), valueTreeState (state), parameterId (id)
{
    addItemList (noteNames(), 1);

    auto index = 0;
    if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (valueTreeState.getParameter (parameterId)))
        index = choice->getIndex();

    const auto selected = juce::jlimit (1, noteNames().size(), index + 1);
    setSelectedId (selected, juce::dontSendNotification);
    setText (getNoteText (selected - 1), juce::dontSendNotification);

    valueTreeState.addParameterListener (parameterId, this);
}

CustomDropdown::~CustomDropdown()
{
    // Only what is our own: the editor and the other controls may already be
    // partly torn down, so the list is not closed here.
    valueTreeState.removeParameterListener (parameterId, this);
}

juce::String CustomDropdown::getNoteText (int index)
{
    return juce::isPositiveAndBelow (index, noteNames().size()) ? noteNames()[index] : juce::String();
}

juce::Font CustomDropdown::getListFont()
{
    return juce::Font ("Arial", EditorLayout::listTextHeight, juce::Font::bold);
}

void CustomDropdown::setPopupPosition (int x, int y)
{
    popupArea = { x, y, EditorLayout::listAreaWidth, EditorLayout::listAreaHeight };
}

int CustomDropdown::getRowAt (int parentY) const
{
    for (int r = 0; r < getNumItems(); ++r)
    {
        const auto top = listTextY + rowHeight * r;
        if (top <= parentY && parentY < top + rowHeight)
            return r;
    }

    return -1;
}

void CustomDropdown::comboBoxChanged (juce::ComboBox* box)
{
    if (box != this)
        return;

    const auto id = getSelectedId();
    if (id <= 0)
        return;

    const auto index = id - 1;

    if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (valueTreeState.getParameter (parameterId));
        choice != nullptr && choice->getIndex() != index)
    {
        // One gesture per pick, so hosts can record and undo it.
        choice->beginChangeGesture();
        choice->setValueNotifyingHost (choice->convertTo0to1 ((float) index));
        choice->endChangeGesture();
    }

    if (const auto text = getNoteText (index); text.isNotEmpty())
        setText (text, juce::dontSendNotification);

    repaint();

    if (auto* parent = getParentComponent())
        parent->repaint (getBounds());
}

void CustomDropdown::parameterChanged (const juce::String& parameterID, float)
{
    if (parameterID != parameterId)
        return;

    // Hosts set parameters from their audio and automation threads too.
    if (juce::MessageManager::existsAndIsCurrentThread())
        followParameter();
    else
        parameterUpdate.triggerAsyncUpdate();
}

void CustomDropdown::followParameter()
{
    // The index is read now, not taken from the listener's value: updates
    // posted from another thread may arrive after a later change.
    if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (valueTreeState.getParameter (parameterId)))
    {
        const auto index = choice->getIndex();
        setSelectedId (index + 1, juce::dontSendNotification);

        if (const auto text = getNoteText (index); text.isNotEmpty())
            setText (text, juce::dontSendNotification);
    }

    repaint();
}

void CustomDropdown::paint (juce::Graphics& g)
{
    if (isOpen)
        return;

    if (auto* editor = findEditor (*this))
        for (auto* other : editor->noteDropdowns)
            if (other != nullptr && other != this && other->isOpen && other->listTextX == listTextX)
                return; // the open list of this column covers this dropdown

    g.setColour (textColour.withMultipliedAlpha (EditorColours::dimmedAlpha));
    g.setFont (getListFont().withExtraKerningFactor (EditorLayout::listTextKerning));

    auto text = getText();

    if (text.isEmpty() || text == "...")
    {
        const auto id = getSelectedId();
        text = getNoteText (juce::jmax (0, id - 1));

        if (text.isEmpty())
            text = getNoteText (0);

        setText (text, juce::dontSendNotification);
    }

    if (getWidth() + 1 > 0 && getHeight() + 4 > 0 && text.isNotEmpty() && text != "...")
        g.drawText (text, juce::Rectangle<float> (-1.0f, -4.0f, (float) getWidth() + 1.0f, (float) getHeight() + 4.0f),
                    juce::Justification::centred, true);
}

void CustomDropdown::resized()
{
}

void CustomDropdown::mouseEnter (const juce::MouseEvent&)
{
    repaint();
}

void CustomDropdown::mouseExit (const juce::MouseEvent&)
{
    if (isOpen)
        return;

    hoveredRow = -1;
    repaint();
}

void CustomDropdown::mouseDown (const juce::MouseEvent&)
{
    if (isOpen)
        return;

    if (auto* editor = findEditor (*this))
        editor->closeOtherDropdowns (this);

    if (popupArea.getWidth() < 1 || popupArea.getHeight() < 1)
        return; // not placed yet

    openPopup();
}

void CustomDropdown::mouseUp (const juce::MouseEvent&)
{
}

namespace
{
// The two dropdowns of a column share one list area, which covers both of
// that column's mode toggles: taps 1 and 3 on the left, 2 and 4 on the right.
template <typename Fn>
void forColumnToggles (VELLOTAPAudioProcessorEditor& editor, const CustomDropdown* dropdown, Fn&& fn)
{
    for (size_t i = 0; i < editor.noteDropdowns.size(); ++i)
    {
        if (editor.noteDropdowns[i] != dropdown)
            continue;

        for (auto t : { i % 2, i % 2 + 2 })
            if (auto& toggle = editor.modeToggles[t])
                fn (*toggle);

        return;
    }
}

void setDropdownsTakeClicks (VELLOTAPAudioProcessorEditor& editor, bool takeClicks)
{
    for (auto* d : editor.noteDropdowns)
        if (d != nullptr)
            d->setInterceptsMouseClicks (takeClicks, takeClicks);
}
} // namespace

void CustomDropdown::openPopup()
{
    isOpen = true;
    toFront (false);
    repaint();

    auto* editor = findEditor (*this);

    if (editor != nullptr)
    {
        // While a list is open the editor takes every press and routes it to the list.
        setDropdownsTakeClicks (*editor, false);
        forColumnToggles (*editor, this, [] (ModeToggle& t) { t.setVisible (false); });
    }

    repaintList (hoveredRow);
}

void CustomDropdown::closePopup()
{
    isOpen = false;
    hoveredRow = -1;
    repaint();

    if (auto* editor = findEditor (*this))
    {
        setDropdownsTakeClicks (*editor, true);
        forColumnToggles (*editor, this, [] (ModeToggle& t) { t.setVisible (true); });
    }

    if (auto* parent = getParentComponent())
        parent->repaint();
}

void CustomDropdown::updateHoveredRow (const juce::MouseEvent& e)
{
    if (! isOpen || popupArea.getWidth() < 1 || popupArea.getHeight() < 1)
        return;

    const auto pos = positionInParent (*this, e);
    const auto previousRow = hoveredRow;

    if (! popupArea.contains (pos))
    {
        if (hoveredRow != -1)
        {
            hoveredRow = -1;
            repaintList (previousRow);
        }
        return;
    }

    const auto inTextColumn = listTextX <= pos.x && pos.x <= listTextX + popupArea.getWidth();
    hoveredRow = inTextColumn ? getRowAt (pos.y) : -1;
    repaintList (previousRow);
}

// The list's area, and the highlights of the row hovered before and now: the
// highlight of the last row reaches a pixel or two below the list's area.
void CustomDropdown::repaintList (int previousRow)
{
    auto* parent = getParentComponent();

    if (parent == nullptr)
        return;

    auto area = popupArea;

    for (const auto row : { previousRow, hoveredRow })
        if (row >= 0 && row < getNumItems() && hoverRowImage.isValid())
            area = area.getUnion (
                EditorLayout::hoveredRowArea ({ listTextX, listTextY }, row, EditorLayout::sizeOf (hoverRowImage))
                    .getSmallestIntegerContainer());

    parent->repaint (area);
}

void CustomDropdown::selectRowAt (const juce::MouseEvent& e)
{
    const auto pos = positionInParent (*this, e);

    if (! popupArea.contains (pos))
    {
        closePopup();
        return;
    }

    const auto row = getRowAt (pos.y);
    if (row < 0)
        return; // inside the list but above or below the rows: it stays open

    setSelectedId (row + 1, juce::sendNotificationAsync);
    // Written now, before the release returns; the asynchronous change later
    // finds the parameter there already and only refreshes the text.
    comboBoxChanged (this);
    closePopup();
}
