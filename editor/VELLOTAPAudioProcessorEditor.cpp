/*
 * Builds the editor's controls, ties them to the processor's parameters, takes typed tempi and
 * sets up the opening sweep of the knobs and the mix slider. Images are loaded first because the
 * controls copy them while being built; attachments then give the controls their values, and the
 * sweep starts from those. Typed tempi go through tempoSlider, whose attachment writes the
 * parameter. The sweep and the destructor share one numbering of the controls, which sweepControl
 * and sweepParameter must keep in step.
 */
#include "editor/VELLOTAPAudioProcessorEditor.h"

#include "editor/ArcSlider.h"
#include "editor/CustomDropdown.h"
#include "editor/EditorColours.h"
#include "editor/EditorFonts.h"
#include "editor/EditorLayout.h"
#include "editor/GlowOverlay.h"
#include "editor/ImageResources.h"
#include "editor/LinearImageSlider.h"
#include "editor/ModeToggle.h"
#include "processor/ParameterIds.h"
#include "processor/ParameterLayout.h"

namespace
{
const juce::Colour transparent = juce::Colours::transparentBlack;
const juce::Colour comboBackground { 0xFFF0EBE5 };
const juce::Colour comboText { 0xFF696865 };

constexpr double lowestBoxBpm = 20.0;

using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;
} // namespace

VELLOTAPAudioProcessorEditor::VELLOTAPAudioProcessorEditor (VELLOTAPAudioProcessor& p)
    : juce::AudioProcessorEditor (p), fonts (EditorFonts::retain()), processorRef (p)
{
    // Must come before any control is built: buildTap and the mix slider take copies of these
    // images, and a copy made earlier would stay null.
    loadImages();

    for (int tap = 0; tap < 4; ++tap)
        buildTap (tap);

    auto& parameters = processorRef.parameters;

    mixSlider = std::make_unique<LinearImageSlider>();
    // The track is worked out from the handle's size, so the handle image has to be loaded by now.
    const auto mix = EditorLayout::mixTrack (EditorLayout::sizeOf (mixHandleImage));
    mixSlider->setTrackGeometry (mix.bandX, mix.bandY, mix.bandWidth, mix.bandHeight, mix.startX, mix.endX,
                                 mixHandleImage);
    // The watch remembers which control is being dragged, so that the destructor can close that
    // control's gesture.
    mixSlider->addListener (&sweepDragWatch);
    addAndMakeVisible (*mixSlider);
    // Creating the attachment also moves the slider to the parameter's current value, which
    // startSweep later reads as its target.
    mixAttachment = std::make_unique<SliderAttachment> (parameters, ParameterIds::mix, *mixSlider);

    const auto& tempoRange = parameters.getParameter (ParameterIds::tempoOverrideBpm)->getNormalisableRange();
    // The parameter's range gives the slider its maximum, which isTempoBoxTempo uses as the upper
    // limit for typed tempi.
    tempoSlider.setRange (tempoRange.start, tempoRange.end, tempoRange.interval);
    addAndMakeVisible (tempoSlider);
    tempoAttachment = std::make_unique<SliderAttachment> (parameters, ParameterIds::tempoOverrideBpm, tempoSlider);

    // The colours go first: the box stores a colour with each piece of text as
    // it is inserted, so text set before them would keep the default colour.
    tempoEditor.setColour (juce::TextEditor::backgroundColourId, transparent);
    tempoEditor.setColour (juce::TextEditor::outlineColourId, transparent);
    tempoEditor.setColour (juce::TextEditor::textColourId, EditorColours::text);
    tempoEditor.setJustification (juce::Justification::centred);
    // The false keeps this text from being announced to listeners as an edit.
    tempoEditor.setText (juce::String ((int) VELLOTAPAudioProcessor::defaultBpm), false);
    tempoEditor.onReturnKey = [this] { applyTempoText(); };
    tempoEditor.onEscapeKey = [this] { revertTempoText(); };
    addAndMakeVisible (tempoEditor);

    infoLabel.setFont (juce::Font (11.0f));
    infoLabel.setColour (juce::Label::textColourId,
                         EditorColours::text.withMultipliedAlpha (EditorColours::dimmedAlpha));
    infoLabel.setJustificationType (juce::Justification::centred);
    // The label lets the pointer through; otherwise, shown over a control, it would take the hover
    // from that control.
    infoLabel.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (infoLabel);
    infoLabel.setVisible (false);

    // The glow's mask outlines the panel, so it lies where the layout puts the panel.
    GlowSettings glow;
    glow.maskOffsetX = (float) EditorLayout::maskOrigin.x;
    glow.maskOffsetY = (float) EditorLayout::maskOrigin.y;
    glowOverlay = std::make_unique<GlowOverlay> (glow);
    glowOverlay->setMaskImage (pillMaskImage);
    addAndMakeVisible (*glowOverlay);
    // The glow lies over the controls added above; false leaves the keyboard focus where it is.
    glowOverlay->toFront (false);
    glowOverlay->triggerFlash();

    // About 30 ticks a second. Ticks arrive on the message thread, so none can run before this
    // constructor has returned.
    startTimer (33);
    // setSize calls resized() at once, so the children have to exist before this line.
    setSize (EditorLayout::editorWidth, EditorLayout::editorHeight);
    // Needs the attachments in place, since the controls' present values become the sweep's
    // targets.
    startSweep();

    // Last: the fetch starts from a message, after the host has this editor.
    postAnnouncementLaunch();
}

VELLOTAPAudioProcessorEditor::~VELLOTAPAudioProcessorEditor()
{
    // No tick may reach the members once they start to go.
    stopTimer();

    // The members go in reverse order: each attachment before its control, the
    // mode toggles (which hold a reference to the editor) last. A knob closed
    // mid-drag ends its drag only when it goes, after its attachment, so the
    // host would be left inside the gesture: end it here.
    if (auto* dragged = sweepDragWatch.dragged)
        for (size_t index = 0; index < sweepTargets.size(); ++index)
            if (sweepControl (index) == dragged)
                if (auto* parameter = sweepParameter (index))
                    parameter->endChangeGesture();
}

// A name that cannot be loaded leaves a null image and stops nothing here; the mode toggles and
// the mix slider simply draw nothing for it. The arrays are in tap order, so entry 0 belongs to
// tap 0.
void VELLOTAPAudioProcessorEditor::loadImages()
{
    backgroundImage = loadImage ("VELLO_main_background_fixed_Glow_png");

    knobIndicatorImages = { loadImage ("knob_indicator_line_1_png"), loadImage ("knob_indicator_line_2_png"),
                            loadImage ("knob_indicator_line_3_png"), loadImage ("knob_indicator_line_4_png") };

    feedbackHandleImages = { loadImage ("feedback_handle_1_0_position_png"),
                             loadImage ("feedback_handle_2_0_position_png"),
                             loadImage ("feedback_handle_3_0_position_png"),
                             loadImage ("feedback_handle_4_0_position_png") };

    toneHandleImages = { loadImage ("tone_handle_1_0_position_png"), loadImage ("tone_handle_2_0_position_png"),
                         loadImage ("tone_handle_3_0_position_png"), loadImage ("tone_handle_4_0_position_png") };

    openListImageLeft = loadImage ("dropdown_open_1_png");
    openListImageRight = loadImage ("dropdown_open_2_png");
    // Both columns name the same resource, so the image cache lets them share one decoded picture.
    hoverRowImageLeft = loadImage ("dropdown_note_hovered_fixed_png");
    hoverRowImageRight = loadImage ("dropdown_note_hovered_fixed_png");
    mixHandleImage = loadImage ("bottom_slider_handle_png");
    toggleStandardImage = loadImage ("toggle_standard_2_png");
    toggleAlternatingImage = loadImage ("toggle_alternating_2_png");
    toggleOffsetImage = loadImage ("toggle_offset_2_png");
    pillMaskImage = loadImage ("VELLO_Main_pill_mask_png");
}

// One tap's children, bottom to top: note dropdown, hidden mode combo, mode
// toggle, then its feedback, tone and volume knobs on one shared cell.
void VELLOTAPAudioProcessorEditor::buildTap (int tap)
{
    const auto index = (size_t) tap;
    const auto& ids = ParameterIds::taps[index];
    auto& parameters = processorRef.parameters;
    // Taps 0 and 2 are in the left column, 1 and 3 in the right; the column picks the dropdown's
    // images.
    const bool leftColumn = tap % 2 == 0;

    noteDropdownOwners[index] =
        std::make_unique<CustomDropdown> (parameters, ids.note, leftColumn ? openListImageLeft : openListImageRight,
                                          leftColumn ? hoverRowImageLeft : hoverRowImageRight);
    auto* dropdown = noteDropdownOwners[index].get();
    // A plain pointer beside the owner: it is valid only as long as noteDropdownOwners keeps the
    // dropdown.
    noteDropdowns[index] = dropdown;
    dropdown->setColour (juce::ComboBox::backgroundColourId, transparent);
    dropdown->setColour (juce::ComboBox::outlineColourId, transparent);
    dropdown->setOpaque (false);
    // The dropdown listens to itself, so its own selection changes come back to it.
    dropdown->addListener (dropdown);
    addAndMakeVisible (dropdown);

    // Choice indices start at 0 but item ids at 1, because a combo box uses id 0 for no selection:
    // index 3 selects id 4. The change is silent, so opening the editor does not write the note
    // back.
    if (auto* note = dynamic_cast<juce::AudioParameterChoice*> (parameters.getParameter (ids.note)))
        dropdown->setSelectedId (note->getIndex() + 1, juce::dontSendNotification);

    auto combo = std::make_unique<juce::ComboBox>();
    // The items go in before the attachment is made, because the attachment works out which item
    // to select from the number of items.
    combo->addItemList (modeChoiceNames(), 1);
    combo->setSelectedId (1, juce::dontSendNotification);
    combo->setColour (juce::ComboBox::backgroundColourId, comboBackground);
    combo->setColour (juce::ComboBox::textColourId, comboText);
    combo->setColour (juce::ComboBox::outlineColourId, comboText);
    combo->setJustificationType (juce::Justification::centred);
    addAndMakeVisible (*combo);
    // Although hidden, the combo keeps following the mode parameter through its attachment.
    combo->setVisible (false);
    modeComboAttachments[index] =
        std::make_unique<juce::AudioProcessorValueTreeState::ComboBoxAttachment> (parameters, ids.mode, *combo);
    modeCombos[index] = std::move (combo);

    // The toggle and the hidden combo are tied to the same parameter, so a press on the toggle
    // reaches the combo through that parameter.
    modeToggles[index] = std::make_unique<ModeToggle> (parameters, ids.mode, *this);
    modeToggles[index]->setImages (toggleStandardImage, toggleAlternatingImage, toggleOffsetImage);
    addAndMakeVisible (*modeToggles[index]);

    // Builds one knob and fills three slots: the owner, the plain pointer that sweepControl
    // returns, and the attachment. A null indicator means a knob without an indicator image, which
    // also keeps its normal mouse interception.
    auto addKnob = [&] (std::unique_ptr<ArcSlider>& owner, ArcSlider*& knob,
                        std::unique_ptr<SliderAttachment>& attachment, const juce::String& id,
                        const juce::Image* indicator)
    {
        owner = std::make_unique<ArcSlider>();
        knob = owner.get();

        if (indicator != nullptr)
            knob->indicatorImage = *indicator;

        knob->setColour (juce::Slider::backgroundColourId, transparent);
        knob->setColour (juce::Slider::trackColourId, transparent);
        knob->setColour (juce::Slider::thumbColourId, transparent);
        knob->setOpaque (false);
        knob->setPaintingIsUnclipped (true);

        // Only the indicator knob: its own hit test still takes its indicator.
        if (indicator != nullptr)
            knob->setInterceptsMouseClicks (false, false);

        knob->addListener (&sweepDragWatch);
        addAndMakeVisible (knob);
        // Made last, so the parameter's range and value arrive at a knob that is fully set up.
        attachment = std::make_unique<SliderAttachment> (parameters, id, *knob);
    };

    addKnob (feedbackKnobOwners[index], feedbackKnobs[index], feedbackAttachments[index], ids.feedback, nullptr);
    addKnob (toneKnobOwners[index], toneKnobs[index], toneAttachments[index], ids.tone, nullptr);
    addKnob (volumeKnobOwners[index], volumeKnobs[index], volumeAttachments[index], ids.volume,
             &knobIndicatorImages[index]);
}

void VELLOTAPAudioProcessorEditor::setLinkOpener (LinkOpenerFunction opener)
{
    linkOpener = std::move (opener);
}

//==============================================================================
void VELLOTAPAudioProcessorEditor::applyTempoText()
{
    // Text that does not start with a number reads as 0, which the lower limit refuses, so it ends
    // in the branch that restores the old tempo.
    const auto typed = (float) tempoEditor.getText().getDoubleValue();

    if (isTempoBoxTempo (typed))
    {
        // The slider's attachment writes a programmatic change without a
        // gesture; hosts record and undo typed values only inside one, so the
        // change is bracketed here, and a tempo that changes nothing sends nothing.
        auto tempo = (double) typed;

        // Snapping before the comparison matters: if the range rounds 120.004 to 120 and the
        // slider already stands at 120, no gesture is opened.
        if (auto* parameter = processorRef.parameters.getParameter (ParameterIds::tempoOverrideBpm))
            tempo = (double) parameter->getNormalisableRange().snapToLegalValue (typed);

        if (tempo != tempoSlider.getValue())
        {
            // The gesture closes at the end of this block, so the value has to be sent
            // synchronously to fall inside it.
            const juce::Slider::ScopedDragNotification gesture (tempoSlider);
            tempoSlider.setValue (tempo, juce::sendNotificationSync);
        }
    }
    else
    {
        // Refused text gives way to the slider's tempo with its fraction cut off, not rounded:
        // 97.6 shows as 97.
        tempoEditor.setText (juce::String ((int) tempoSlider.getValue()), false);
    }

    // Accepted or refused, the entry is finished and the box gives up the keyboard.
    juce::Component::unfocusAllComponents();
}

// The box takes tempi strictly between 20 and the slider's maximum, so the
// maximum itself is refused; the override's range then clamps a typed tempo
// below its minimum up to it, and rounds.
bool VELLOTAPAudioProcessorEditor::isTempoBoxTempo (double bpm) const
{
    // Both comparisons are strict, and a NaN fails them too.
    return bpm > lowestBoxBpm && bpm < tempoSlider.getMaximum();
}

// Drops the typed text without touching the slider or the parameter.
void VELLOTAPAudioProcessorEditor::revertTempoText()
{
    tempoEditor.setText (juce::String ((int) tempoSlider.getValue()), false);
    juce::Component::unfocusAllComponents();
}

//==============================================================================
juce::Slider* VELLOTAPAudioProcessorEditor::sweepControl (size_t index) const
{
    // Slots 0 to 3 are the feedback knobs, 4 to 7 tone, 8 to 11 volume, and 12 is the mix. Slot 6,
    // for example, is toneKnobs[2]. A change to this order has to be made in sweepParameter and
    // startSweep as well.
    if (index < 4)
        return feedbackKnobs[index];
    if (index < 8)
        return toneKnobs[index - 4];
    if (index < 12)
        return volumeKnobs[index - 8];
    return mixSlider.get();
}

juce::RangedAudioParameter* VELLOTAPAudioProcessorEditor::sweepParameter (size_t index) const
{
    // The mix is picked out first because 12 % 4 is 0, which would otherwise lead to the volume of
    // tap 0.
    if (index == 12)
        return processorRef.parameters.getParameter (ParameterIds::mix);

    // The remainder gives the tap and the block of four gives the kind: slot 9 is tap 1, volume.
    const auto& ids = ParameterIds::taps[index % 4];
    const auto& id = index < 4 ? ids.feedback : index < 8 ? ids.tone : ids.volume;
    return processorRef.parameters.getParameter (id);
}

// Records each control's value as its target and moves the control to 85 percent of it, so a knob
// at 0.8 starts from 0.68. The moves are silent: the attachments do not hear them, and the
// parameters keep their values while the controls show something lower.
void VELLOTAPAudioProcessorEditor::startSweep()
{
    for (size_t tap = 0; tap < 4; ++tap)
    {
        // One tap's feedback, tone and volume slots: for tap 1 these are 1, 5 and 9.
        for (auto index : { tap, tap + 4, tap + 8 })
        {
            auto* control = sweepControl (index);
            sweepTargets[index] = (float) control->getValue();
            control->setValue ((double) (0.85f * sweepTargets[index]), juce::dontSendNotification);
        }
    }

    sweepTargets[12] = (float) mixSlider->getValue();
    mixSlider->setValue ((double) (0.85f * sweepTargets[12]), juce::dontSendNotification);

    // A silent setValue does not call valueChanged, where the mix slider asks its parent to clear
    // the area around the handle, so the repaint is requested here.
    for (size_t index = 0; index < sweepTargets.size(); ++index)
        repaintControl (*sweepControl (index));
}
