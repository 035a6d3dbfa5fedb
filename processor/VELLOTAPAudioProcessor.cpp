#include "processor/VELLOTAPAudioProcessor.h"

#include "BuildSettings.h"

namespace
{
const juce::Identifier stateType { "Parameters" };
}

VELLOTAPAudioProcessor::VELLOTAPAudioProcessor()
    : AudioProcessor (BusesProperties()
                          .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                          .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, nullptr, stateType, createParameterLayout())
{
}

VELLOTAPAudioProcessor::~VELLOTAPAudioProcessor() = default;

const juce::String VELLOTAPAudioProcessor::getName() const
{
    return BuildSettings::productName;
}

void VELLOTAPAudioProcessor::prepareToPlay (double, int)
{
}

void VELLOTAPAudioProcessor::releaseResources()
{
}

void VELLOTAPAudioProcessor::processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&)
{
}

double VELLOTAPAudioProcessor::getTailLengthSeconds() const
{
    return 6.0;
}

bool VELLOTAPAudioProcessor::acceptsMidi() const
{
    return false;
}

bool VELLOTAPAudioProcessor::producesMidi() const
{
    return false;
}

bool VELLOTAPAudioProcessor::isMidiEffect() const
{
    return false;
}

juce::AudioProcessorEditor* VELLOTAPAudioProcessor::createEditor()
{
    // The host's generic view serves until the skinned editor exists.
    return new juce::GenericAudioProcessorEditor (*this);
}

bool VELLOTAPAudioProcessor::hasEditor() const
{
    return true;
}

int VELLOTAPAudioProcessor::getNumPrograms()
{
    return 1;
}

int VELLOTAPAudioProcessor::getCurrentProgram()
{
    return 0;
}

void VELLOTAPAudioProcessor::setCurrentProgram (int)
{
}

const juce::String VELLOTAPAudioProcessor::getProgramName (int)
{
    return {};
}

void VELLOTAPAudioProcessor::changeProgramName (int, const juce::String&)
{
}

void VELLOTAPAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    if (auto xml = parameters.copyState().createXml())
        copyXmlToBinary (*xml, destData);
}

void VELLOTAPAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const auto xml = getXmlFromBinary (data, sizeInBytes);

    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase (stateType.toString()))
        return;

    auto restored = juce::ValueTree::fromXml (*xml);

    // A root written in another letter case is accepted, but the tree must keep
    // the type the parameter state was made with, or the next save would write
    // the foreign spelling back out.
    if (restored.getType() != stateType)
    {
        juce::ValueTree renamed (stateType);
        renamed.copyPropertiesAndChildrenFrom (restored, nullptr);
        restored = renamed;
    }

    parameters.replaceState (restored);
}

bool VELLOTAPAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const int inputs = layouts.getMainInputChannels();
    const int outputs = layouts.getMainOutputChannels();

    if (inputs > 2 || outputs > 2 || inputs == 0 || outputs == 0)
        return false;

    return outputs == 2;
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new VELLOTAPAudioProcessor();
}
