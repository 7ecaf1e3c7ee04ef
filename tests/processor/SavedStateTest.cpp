/*
 * Saves and loads the processor's state as binary blocks and checks what a load may change, from a
 * fresh instance to random input. Blocks are built by hand as a marker, a length and XML text,
 * then passed to setStateInformation; results are read back through raw parameter values, a second
 * save or the history slots. For blocks that must be refused, the whole observable state is
 * captured before the load and compared afterwards. Tests drive the settings history by calling
 * its timerCallback themselves, since a finished gesture is recorded on that tick.
 */
#include "HostileXml.h"
#include "ProcessorFixture.h"
#include "UntrustedXml.h"

#include <cmath>
#include <functional>
#include <iterator>

namespace
{
namespace id = ParameterIds;

// Written little-endian, so the block starts with the bytes 56 43 32 21, which read as the "VC2!"
// that FreshInstanceBlock checks.
constexpr juce::uint32 magic = 0x21324356;

// A block with the given length field and text (and the zero byte after it).
juce::MemoryBlock blockWith (juce::uint32 length, const juce::String& text, bool zeroByte = true)
{
    juce::MemoryOutputStream out;
    // writeInt stores the low byte first, whatever the machine, which is the order littleEndianInt
    // reads back in the tests below.
    out.writeInt ((int) magic);
    out.writeInt ((int) length);
    // The text goes out as UTF-8 without a terminator, so the layout is 4 + 4 + text bytes, plus 1
    // when the zero byte is asked for.
    out << text;
    if (zeroByte)
        out.writeByte (0);
    return out.getMemoryBlock();
}

// A well-formed block: the length counts UTF-8 bytes, not characters, and leaves out the final
// zero. A two-byte character therefore adds 2 to the field, where length() would add 1.
juce::MemoryBlock blockOf (const juce::String& text)
{
    return blockWith ((juce::uint32) text.getNumBytesAsUTF8(), text);
}

class SavedState : public ProcessorFixture
{
public:
    juce::MemoryBlock save()
    {
        juce::MemoryBlock block;
        processor->getStateInformation (block);
        return block;
    }

    void load (const juce::MemoryBlock& block) { processor->setStateInformation (block.getData(), (int) block.getSize()); }

    // Unwraps a fresh save with the framework's own reader, so the tests look at what was written
    // and not at the live tree. The result is null if the block can't be unwrapped.
    std::unique_ptr<juce::XmlElement> savedXml()
    {
        const auto block = save();
        return juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
    }

    // Everything a load may change: the state written, the scale and both history slots.
    struct Observed
    {
        juce::MemoryBlock state;
        float scale;
        int slot;
        std::vector<std::vector<float>> snapshots[2];
        std::vector<float> saved[2];
        bool initialised[2];

        // Exact comparison on purpose: a refused block must leave the same bytes and the same
        // floats. A NaN in a slot or in the scale would make even an unchanged state compare
        // unequal.
        bool operator== (const Observed& o) const
        {
            return state == o.state && scale == o.scale && slot == o.slot && snapshots[0] == o.snapshots[0]
                   && snapshots[1] == o.snapshots[1] && saved[0] == o.saved[0] && saved[1] == o.saved[1]
                   && initialised[0] == o.initialised[0] && initialised[1] == o.initialised[1];
        }
    };

    Observed observe()
    {
        // The slots are copied by value, so an Observed stays valid after later loads change the
        // history it was taken from.
        auto& h = *processor->settingsHistory;
        Observed o { save(), processor->uiScale.load(), h.currentSlot, {}, {}, {} };
        for (int s = 0; s < 2; ++s)
        {
            o.snapshots[s] = h.slots[s].snapshots;
            o.saved[s] = h.slots[s].savedState;
            o.initialised[s] = h.slots[s].initialised;
        }
        return o;
    }

    // Non-default values, a history in both slots and a scale of 1.3.
    void makeEverythingNonDefault()
    {
        auto& history = *processor->settingsHistory;
        // The order matters: the edit lies between begin and end so that it counts as one gesture,
        // and the tick called by hand records it now instead of whenever a timer would fire.
        auto gesture = [&] (const char* paramId, float plainValue)
        {
            parameter (paramId).beginChangeGesture();
            set (paramId, plainValue);
            parameter (paramId).endChangeGesture();
            history.timerCallback();
        };
        gesture (id::reduction, 6.0f);
        // The first visit to B copies A's values, so B starts with reduction 6. The response edit
        // that follows belongs to B alone, leaving A with 6 and its default response of 1.
        history.selectSlot (1);
        gesture (id::response, 0.0f);
        // These two are set without a gesture or a tick, so they are current values that no step
        // here has recorded.
        set (id::os, 1.0f);
        set (id::bypass, 1.0f);
        processor->uiScale = 1.3f;
    }

    // The inactive slot's values as plain values, in the order of the tracked parameters.
    std::vector<float> inactivePlainValues()
    {
        // savedState holds normalised values, hence the conversion. With two slots, 1 -
        // currentSlot is the other one; it must have been used before, or savedState may hold no
        // value to index.
        auto& h = *processor->settingsHistory;
        std::vector<float> plain;
        for (size_t i = 0; i < h.parameters.size(); ++i)
            plain.push_back (h.parameters[i]->convertFrom0to1 (h.slots[1 - h.currentSlot].savedState[i]));
        return plain;
    }
};

TEST_F (SavedState, FreshInstanceBlock)
{
    const auto block = save();
    // The full text is pinned: the order of the entries (sorted by id), the number formats and the
    // four decimals of the scale. The AB child has nothing but "on", because slot B was never
    // visited. A change to any of these alters the format of saved sessions and fails here.
    const juce::String text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <orvelState uiScale=\"1.0000\">"
                              "<PARAM id=\"bypass\" value=\"0.0\"/><PARAM id=\"freq\" value=\"0.467199981212616\"/>"
                              "<PARAM id=\"hq\" value=\"0.0\"/><PARAM id=\"listenMode\" value=\"2.0\"/>"
                              "<PARAM id=\"listenType\" value=\"0.0\"/><PARAM id=\"os\" value=\"0.0\"/>"
                              "<PARAM id=\"reduction\" value=\"0.0\"/><PARAM id=\"response\" value=\"1.0\"/>"
                              "<PARAM id=\"speed\" value=\"2.0\"/><PARAM id=\"split\" value=\"0.0\"/>"
                              "<PARAM id=\"wet\" value=\"10.0\"/><AB on=\"A\"/></orvelState>";
    EXPECT_EQ (block, blockOf (text));

    const auto* bytes = static_cast<const unsigned char*> (block.getData());
    EXPECT_EQ (juce::String::fromUTF8 ((const char*) bytes, 4), "VC2!");
    // The 9 bytes left out are the marker (4), the length field (4) and the closing zero (1).
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes + 4), (juce::uint32) block.getSize() - 9);
    EXPECT_EQ (bytes[block.getSize() - 1], 0);
}

TEST_F (SavedState, RoundTripRestoresBothSlots)
{
    makeEverythingNonDefault();
    set (id::wet, 4.0f); // an edit in B not yet recorded still travels as B's values
    // Taken before the processor is replaced, as a copy, because the old history is gone once the
    // new instance is assigned.
    const auto other = inactivePlainValues();
    const auto block = save();

    ProcessorFixture::processor = std::make_unique<OrvelProcessor>();
    load (block);

    auto& h = *processor->settingsHistory;
    EXPECT_EQ (h.getCurrentSlot(), 1);
    EXPECT_EQ (raw (id::reduction), 6.0f);
    EXPECT_EQ (raw (id::response), 0.0f);
    EXPECT_EQ (raw (id::wet), 4.0f);
    EXPECT_EQ (raw (id::os), 1.0f);
    EXPECT_EQ (raw (id::bypass), 1.0f);
    EXPECT_FLOAT_EQ (processor->uiScale.load(), 1.3f);
    EXPECT_EQ (inactivePlainValues(), other);
    // Index 6 is response in the tracked order. B's response is 0, so a 1 here shows that the two
    // slots were not mixed up.
    EXPECT_EQ (other[6], 1.0f); // slot A kept its own response
    // A load restores each slot's values but not its past: one snapshot is the starting point, and
    // there is nothing before it to undo to.
    for (const auto& slot : h.slots)
        EXPECT_EQ (slot.snapshots.size(), 1u);
    EXPECT_FALSE (h.canUndo());

    // Switching to A brings A's values back.
    h.selectSlot (0);
    // wet is back at its default of 10 because the unrecorded 4 was an edit in B; reduction is 6
    // in both slots, as B was copied from A after that edit.
    EXPECT_EQ (raw (id::response), 1.0f);
    EXPECT_EQ (raw (id::reduction), 6.0f);
    EXPECT_EQ (raw (id::wet), 10.0f);
    // Slot 0 is already current, so selecting it again must leave the saved bytes as they are. The
    // two arguments may be evaluated in either order, and the result is the same.
    EXPECT_EQ (save(), [&] { h.selectSlot (0); return save(); }());
}

TEST_F (SavedState, UnusableBlocksChangeNothing)
{
    // Starting from values other than the defaults makes a load that resets the processor show up
    // as clearly as one that applies part of the block.
    makeEverythingNonDefault();
    const juce::String valid = "<?xml version=\"1.0\"?> <orvelState><PARAM id=\"reduction\" value=\"3\"/></orvelState>";
    std::string nested = "<orvelState>";
    for (int i = 0; i < 100000; ++i)
        nested += "<a>";
    const juce::String deep (nested);

    // The length is read as a signed number, so a set high bit makes it negative and the block is
    // refused even though its text is valid. A length past the end is no reason to refuse by
    // itself; that case fails because 60 characters of the text end inside the PARAM tag, at
    // "valu". The 8-byte case is a header with no text behind it.
    const std::pair<const char*, juce::MemoryBlock> cases[] = {
        { "empty", {} },
        { "8 bytes", blockWith (0, {}, false) },
        { "wrong magic", [&] { auto b = blockOf (valid); static_cast<char*> (b.getData())[0] = 'X'; return b; }() },
        { "length 0", blockWith (0, valid) },
        { "length with the high bit set", blockWith (0x80000000u | (juce::uint32) valid.length(), valid) },
        { "length past the end, cut document", blockWith (100000, valid.substring (0, 60), false) },
        { "not XML", blockOf ("this is not xml") },
        { "foreign root", blockOf ("<otherState><PARAM id=\"reduction\" value=\"3\"/></otherState>") },
        { "nested too deep", blockOf (deep) },
        { "multi-byte character cut at the end", blockWith (100, "<orvelState a=\"\xe2\x82", false) },
        { "document type declaration", blockOf ("<!DOCTYPE orvelState><orvelState><PARAM id=\"reduction\" value=\"3\"/></orvelState>") },
        { "external entity", blockOf ("<!DOCTYPE r [<!ENTITY e SYSTEM \"/etc/hostname\">]><orvelState uiScale=\"&e;\"/>") },
        { "undeclared entity", blockOf ("<orvelState uiScale=\"&e;\"><PARAM id=\"reduction\" value=\"3\"/></orvelState>") },
        { "nesting behind a stray quote", blockOf (hostileXml::nestingBehindStrayQuote ("orvelState")) },
        { "self-referencing entity", blockOf (hostileXml::selfReferencingEntity ("orvelState")) },
    };

    // One reference serves all the cases, since none may change anything. If a case did, the later
    // ones would fail too, so the first name reported is the one to look at.
    const auto before = observe();
    for (const auto& [name, block] : cases)
    {
        SCOPED_TRACE (name);
        load (block);
        EXPECT_TRUE (observe() == before);
    }

    // The pointer and the size are checked separately: no data with a positive size, then good
    // data with a negative size.
    processor->setStateInformation (nullptr, 100);
    processor->setStateInformation (before.state.getData(), -5);
    EXPECT_TRUE (observe() == before);
}

TEST_F (SavedState, UsableBlocks)
{
    struct Case
    {
        const char* name;
        juce::String text;
        std::function<void (SavedState&)> check;
    };
    // Text that is no number and text that is infinite end differently for the scale: "wide" gives
    // 0.7, the low end of the range FuzzedBlocks checks, while "inf" gives 1.
    const Case cases[] = {
        { "length past the end, complete document",
          "<orvelState><PARAM id=\"reduction\" value=\"3\"/></orvelState>",
          [] (SavedState& t) { EXPECT_EQ (t.raw (id::reduction), 3.0f); } },
        { "legacy root", "<TessivaneState><PARAM id=\"speed\" value=\"4\"/></TessivaneState>",
          [] (SavedState& t)
          {
              EXPECT_EQ (t.raw (id::speed), 4.0f);
              // The old root name is accepted on load but not kept: the next save is written under
              // the current name.
              EXPECT_EQ (t.savedXml()->getTagName(), "orvelState");
          } },
        { "root in other letter case", "<ORVELSTATE><PARAM id=\"wet\" value=\"2.5\"/></ORVELSTATE>",
          [] (SavedState& t) { EXPECT_EQ (t.raw (id::wet), 2.5f); } },
        { "no os entry", "<orvelState><PARAM id=\"hq\" value=\"1\"/></orvelState>",
          [] (SavedState& t)
          {
              // The loop below sets os to 1 before the load, so this 0 comes from the missing
              // entry. Other parameters are treated differently: in
              // EveryParameterIsSavedWithItsValue a missing wet keeps its current 4.
              EXPECT_EQ (t.raw (id::os), 0.0f);
              EXPECT_EQ (t.raw (id::hq), 1.0f);
          } },
        { "scale without an editor", "<orvelState uiScale=\"1.5\"/>",
          [] (SavedState& t)
          {
              EXPECT_FLOAT_EQ (t.processor->uiScale.load(), 1.5f);
              EXPECT_EQ (t.savedXml()->getStringAttribute ("uiScale"), "1.5000");
              // The scale lives in uiScale and must not stay in the tree as well, where a second,
              // older copy could go out of step with it.
              EXPECT_FALSE (t.processor->valueTreeState.state.hasProperty ("uiScale"));
          } },
        { "scale that is no number", "<orvelState uiScale=\"wide\"/>",
          [] (SavedState& t) { EXPECT_FLOAT_EQ (t.processor->uiScale.load(), 0.7f); } },
        { "scale inf", "<orvelState uiScale=\"inf\"/>",
          [] (SavedState& t) { EXPECT_FLOAT_EQ (t.processor->uiScale.load(), 1.0f); } },
        { "B never used", "<orvelState><PARAM id=\"reduction\" value=\"8\"/><AB on=\"A\"/></orvelState>",
          [] (SavedState& t)
          {
              auto& h = *t.processor->settingsHistory;
              EXPECT_EQ (h.getCurrentSlot(), 0);
              // An AB child without values means B was never used, which has to survive the load;
              // otherwise the first visit would not copy the current values.
              EXPECT_FALSE (h.slots[1].initialised);
              EXPECT_TRUE (h.slots[1].snapshots.empty());
              h.selectSlot (1); // the first visit copies the current values
              EXPECT_EQ (t.raw (id::reduction), 8.0f);
              EXPECT_EQ (h.slots[1].snapshots.size(), 1u);
          } },
        { "B active with partial values",
          "<orvelState><PARAM id=\"reduction\" value=\"8\"/><PARAM id=\"speed\" value=\"1\"/>"
          "<AB on=\"B\" reduction=\"2.5\" response=\"2\"/></orvelState>",
          [] (SavedState& t)
          {
              auto& h = *t.processor->settingsHistory;
              // PARAM entries belong to the slot named by "on", and the attributes of AB to the
              // other one. So 8 is B's reduction and 2.5 is A's.
              EXPECT_EQ (h.getCurrentSlot(), 1);
              EXPECT_EQ (t.raw (id::reduction), 8.0f);
              h.selectSlot (0);
              EXPECT_EQ (t.raw (id::reduction), 2.5f);
              EXPECT_EQ (t.raw (id::response), 2.0f);
              // AB has no speed, so A takes the 1 from the PARAM entries and not the default of 2.
              EXPECT_EQ (t.raw (id::speed), 1.0f);
          } },
        { "on other than exactly B", "<orvelState><AB on=\"b\" reduction=\"2\"/></orvelState>",
          [] (SavedState& t) { EXPECT_EQ (t.processor->settingsHistory->getCurrentSlot(), 0); } },
        { "hostile A/B values",
          "<orvelState><AB on=\"B\" reduction=\"1e9\" freq=\"nan\" wet=\"much\" speed=\"-7\" hq=\"inf\"/></orvelState>",
          [] (SavedState& t)
          {
              auto& h = *t.processor->settingsHistory;
              h.selectSlot (0);
              // Numbers outside the range are clamped: 1e9 becomes 20, -7 becomes 0 and an
              // infinite hq becomes 1. "much" reads as 0, unlike NaN, which leaves freq at its
              // default.
              EXPECT_EQ (t.raw (id::reduction), 20.0f);
              EXPECT_FLOAT_EQ (t.raw (id::freq), 0.4672f); // NaN counts as no value
              EXPECT_EQ (t.raw (id::wet), 0.0f);
              EXPECT_EQ (t.raw (id::speed), 0.0f);
              EXPECT_EQ (t.raw (id::hq), 1.0f);
          } },
        { "parameter value that is no number", "<orvelState><PARAM id=\"wet\" value=\"nan\"/></orvelState>",
          [] (SavedState& t)
          {
              EXPECT_EQ (t.raw (id::wet), 10.0f);
              // Checks the normalised value too: plain 10 is the top of the range, so 1. A NaN
              // that got through to the parameter would fail both comparisons.
              EXPECT_EQ (t.parameter (id::wet).getValue(), 1.0f);
          } },
        { "two A/B children", "<orvelState><AB on=\"B\" reduction=\"4\"/><AB on=\"A\" reduction=\"9\"/></orvelState>",
          [] (SavedState& t)
          {
              // The first AB child decides; the second would have given slot A. Both leave the
              // tree, so the save holds 11 parameters and one AB, 12 children, with no old copy
              // beside the new one.
              EXPECT_EQ (t.processor->settingsHistory->getCurrentSlot(), 1);
              EXPECT_FALSE (t.processor->valueTreeState.state.getChildWithName ("AB").isValid());
              EXPECT_EQ (t.savedXml()->getNumChildElements(), 12);
          } },
        { "foreign child kept", "<orvelState><extra note=\"kept\"/></orvelState>",
          [] (SavedState& t) { EXPECT_NE (t.savedXml()->getChildByName ("extra"), nullptr); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A new processor for each case keeps one load from showing up in the next case's check.
        processor = std::make_unique<OrvelProcessor>();
        set (id::os, 1.0f);
        auto block = blockOf (c.text);
        // The case's name picks the framing: with this prefix the block claims 100000 bytes and
        // has no closing zero. Renaming such a case turns it into an ordinary, well-formed block.
        if (juce::String (c.name).startsWith ("length past the end"))
            block = blockWith (100000, c.text, false);
        load (block);
        c.check (*this);
    }
}

// A legacy state that lacks entries, holds one without a value and one that is not a number: the
// next save carries one entry with a value for every parameter.
TEST_F (SavedState, EveryParameterIsSavedWithItsValue)
{
    set (id::wet, 4.0f);
    load (blockOf ("<TessivaneState><PARAM id=\"reduction\" value=\"3\"/><PARAM id=\"bypass\"/>"
                   "<PARAM id=\"speed\" value=\"inf\"/></TessivaneState>"));

    const auto xml = savedXml();
    ASSERT_NE (xml, nullptr);
    // Each incomplete entry keeps what the parameter had before the load: wet has none and stays
    // at 4, bypass has no value and stays at 0, and speed is infinite and stays at 2. Only
    // reduction takes its value from the block.
    const std::pair<const char*, double> expected[] = {
        { id::reduction, 3.0 },  { id::freq, 0.467199981212616 }, { id::wet, 4.0 },      { id::split, 0.0 },
        { id::listenMode, 2.0 }, { id::listenType, 0.0 },         { id::response, 1.0 }, { id::speed, 2.0 },
        { id::hq, 0.0 },         { id::os, 0.0 },                 { id::bypass, 0.0 },
    };
    for (const auto& [paramId, value] : expected)
    {
        SCOPED_TRACE (paramId);
        int entries = 0;
        for (const auto* entry : xml->getChildWithTagNameIterator ("PARAM"))
        {
            if (entry->getStringAttribute ("id") != paramId)
                continue;
            ++entries;
            ASSERT_TRUE (entry->hasAttribute ("value"));
            EXPECT_NEAR (entry->getDoubleAttribute ("value"), value, 1e-9);
        }
        // Catches both a parameter left out and one written twice, for example when an entry
        // without a value is kept and a full one is added next to it.
        EXPECT_EQ (entries, 1);
    }
    EXPECT_EQ (xml->getNumChildElements(), 12);
}

TEST_F (SavedState, ScaleStaysWithAnEditor)
{
    // While an editor owns the scale, the 1.5 in the block is ignored, yet the parameters in the
    // same block still load. The next save writes the editor's 1.2.
    processor->editorOwnsScale = true;
    processor->uiScale = 1.2f;
    load (blockOf ("<orvelState uiScale=\"1.5\"><PARAM id=\"reduction\" value=\"5\"/></orvelState>"));
    EXPECT_FLOAT_EQ (processor->uiScale.load(), 1.2f);
    EXPECT_EQ (raw (id::reduction), 5.0f);
    EXPECT_EQ (savedXml()->getStringAttribute ("uiScale"), "1.2000");
}

TEST_F (SavedState, LoadDropsAPendingRecording)
{
    parameter (id::wet).beginChangeGesture();
    set (id::wet, 5.0f);
    // No tick follows, so the gesture is finished but not yet recorded when the load arrives.
    parameter (id::wet).endChangeGesture();
    load (blockOf ("<orvelState><PARAM id=\"wet\" value=\"7\"/></orvelState>"));

    auto& h = *processor->settingsHistory;
    EXPECT_FALSE (h.recordPending.load());
    EXPECT_EQ (h.lastRecordedParam, -1);
    // The tick after the load must find nothing to record. If the old request survived, it could
    // add a snapshot for an edit the load has already replaced.
    h.timerCallback();
    EXPECT_EQ (h.slots[0].snapshots.size(), 1u);
}

// Random and mutated blocks, hostile documents spliced in among them, bounded in time. A block the unwrap rules refuse changes nothing;
// an accepted one leaves every parameter, the scale and both slots inside their ranges.
TEST_F (SavedState, FuzzedBlocks)
{
    // The fixed seed gives the same blocks in the same order on every run, so a failing attempt
    // can be found again by its number.
    juce::Random random (2024);
    std::vector<juce::MemoryBlock> seeds;
    for (int i = 0; i < 8; ++i)
    {
        for (auto* p : processor->getParameters())
            p->setValueNotifyingHost (random.nextFloat());
        // Alternating slots gives seeds with either slot active. The first is saved before B is
        // ever visited; the later ones carry values for both.
        processor->settingsHistory->selectSlot (i % 2);
        processor->uiScale = 0.7f + random.nextFloat();
        seeds.push_back (save());
    }

    // States the unwrap rules in the test itself, giving the verdict that the processor's
    // behaviour is held against. A change to those rules has to be made here as well, or the loop
    // below fails.
    auto accepted = [] (const juce::MemoryBlock& b)
    {
        if (b.getSize() <= 8 || juce::ByteOrder::littleEndianInt (b.getData()) != magic)
            return false;
        const auto n = (int) juce::ByteOrder::littleEndianInt (static_cast<const char*> (b.getData()) + 4);
        if (n <= 0)
            return false;
        // A length past the end is cut to what is there: 40 bytes in all with a length of 100000
        // give 32 bytes of text.
        juce::MemoryBlock text (static_cast<const char*> (b.getData()) + 8, (size_t) std::min (n, (int) b.getSize() - 8));
        // A multi-byte character cut off at the end can make the decoder look up to three bytes
        // further. The zeros keep that inside the block, and the size passed below leaves them
        // out.
        text.append ("\0\0\0\0", 4);
        // The framework's parser would overflow its stack on the crafted documents: parse behind the guard.
        const auto xml = parseUntrustedXml (juce::String::fromUTF8 (static_cast<const char*> (text.getData()),
                                                                    (int) text.getSize() - 4));
        return xml != nullptr
               && (xml->getTagName().equalsIgnoreCase ("orvelState") || xml->getTagName().equalsIgnoreCase ("TessivaneState"));
    };

    // Whole hostile documents and hostile pieces to splice into a state.
    const juce::String crafted[] = {
        hostileXml::nestingBehindStrayQuote ("orvelState"),
        hostileXml::selfReferencingEntity ("orvelState"),
        juce::String ("<a\">") + hostileXml::deepNesting ("b", 300000),
        "<!DOCTYPE r [<!ENTITY e \"x&e;\">]>",
        "<!DOCTYPE r [<!ENTITY e SYSTEM \"/etc/hostname\">]>",
        "&e;",
        "\"",
    };

    auto mutate = [&] (juce::MemoryBlock b)
    {
        // Points into b, so it is no longer valid once a case resizes or replaces the block; each
        // case finishes with it before doing so.
        auto* bytes = static_cast<unsigned char*> (b.getData());
        switch (random.nextInt (7))
        {
            case 0: // flip bytes
                for (int k = random.nextInt (4) + 1; --k >= 0;)
                    bytes[random.nextInt ((int) b.getSize())] = (unsigned char) random.nextInt (256);
                break;
            case 1: // cut
                // The new size runs from 0 to one less than the old, so the result is shorter
                // every time and may end inside the header.
                b.setSize ((size_t) random.nextInt ((int) b.getSize()));
                break;
            // Any 32-bit value may come up. About half are negative and get the block refused;
            // most of the rest exceed the block and are cut to its size.
            case 2: // length field
                juce::ByteOrder::littleEndianInt (bytes); // keep the magic
                *reinterpret_cast<juce::uint32*> (bytes + 4) = (juce::uint32) random.nextInt();
                break;
            case 3: // replace a value with junk
            {
                auto text = juce::String::fromUTF8 ((const char*) bytes + 8, (int) b.getSize() - 9);
                const char* junk[] = { "nan", "-inf", "1e300", "", "abc", "-5", "0x10", "\"" };
                // Finds the first value after a random point, or -1 when none follows, in which
                // case the text stays as it was. The 7 skips value=" itself, so just the
                // characters up to the closing quote are replaced.
                const int at = text.indexOf (random.nextInt (text.length()), "value=\"");
                if (at >= 0)
                    text = text.replaceSection (at + 7, text.indexOfChar (at + 7, '"') - at - 7, junk[random.nextInt (8)]);
                // Wrapped anew so that the length matches the changed text; otherwise the length
                // field would be tested here and not the value.
                b = blockOf (text);
                break;
            }
            case 4: // the A/B child with hostile values
            {
                auto text = juce::String::fromUTF8 ((const char*) bytes + 8, (int) b.getSize() - 9);
                text = text.replace ("<AB ", "<AB reduction=\"-1e30\" speed=\"nan\" hq=\"9\" freq=\"x\" ");
                b = blockOf (text.replace ("on=\"A\"", random.nextBool() ? "on=\"B\"" : "on=\"A\""));
                break;
            }
            case 5: // a crafted hostile document or piece spliced in anywhere
            {
                const auto text = juce::String::fromUTF8 ((const char*) bytes + 8, (int) b.getSize() - 9);
                // The + 1 makes the very end a possible place too, so a piece can land before the
                // root, inside it or after it.
                const int at = random.nextInt (text.length() + 1);
                b = blockOf (text.substring (0, at) + crafted[random.nextInt ((int) std::size (crafted))] + text.substring (at));
                break;
            }
            default: // random bytes behind a valid header
            {
                juce::MemoryBlock junk ((size_t) random.nextInt (200));
                for (size_t k = 0; k < junk.getSize(); ++k)
                    static_cast<char*> (junk.getData())[k] = (char) random.nextInt (256);
                // The field holds the raw byte count, while the bytes pass through a string on
                // their way into the block, so the two can differ. A count of 0 is refused
                // outright.
                b = blockWith ((juce::uint32) junk.getSize(), junk.toString());
            }
        }
        return b;
    };

    auto inRange = [this]
    {
        for (auto* p : processor->getParameters())
        {
            const float v = p->getValue();
            // Written as a negated "inside" test because NaN fails every comparison: v < 0 || v >
            // 1 would let it pass.
            if (! (v >= 0.0f && v <= 1.0f))
                return false;
        }
        for (const char* paramId : { id::reduction, id::freq, id::wet })
        {
            // These are compared in plain units as well, since raw gives the value before
            // normalising; the loop above sees the 0 to 1 form.
            const auto& range = parameter (paramId).getNormalisableRange();
            if (! (raw (paramId) >= range.start && raw (paramId) <= range.end))
                return false;
        }
        const float scale = processor->uiScale.load();
        if (! (scale >= 0.7f && scale <= 2.0f))
            return false;
        for (const auto& slot : processor->settingsHistory->slots)
            for (const auto& snapshot : slot.snapshots)
                for (const float v : snapshot)
                    if (! (v >= 0.0f && v <= 1.0f))
                        return false;
        return true;
    };

    // Limits the loop to 20 seconds, so a slow machine makes fewer attempts instead of holding up
    // the run.
    const auto until = juce::Time::getMillisecondCounter() + 20000;
    int tried = 0, acceptedCount = 0;
    for (; tried < 4000 && juce::Time::getMillisecondCounter() < until; ++tried)
    {
        // About one block in five is pure noise of 0 to 63 bytes; the others are changed seeds,
        // which get past the header checks far more often.
        const auto block = random.nextInt (5) == 0 ? [&] {
            juce::MemoryBlock b ((size_t) random.nextInt (64));
            for (size_t k = 0; k < b.getSize(); ++k)
                static_cast<char*> (b.getData())[k] = (char) random.nextInt (256);
            return b;
        }()
                                                   : mutate (seeds[(size_t) random.nextInt ((int) seeds.size())]);

        // Taken anew for each attempt, because accepted blocks leave their values behind and the
        // same processor goes on to the next one.
        const auto before = observe();
        load (block);

        if (accepted (block))
        {
            ++acceptedCount;
            ASSERT_TRUE (inRange()) << tried;
        }
        else
        {
            ASSERT_TRUE (observe() == before) << tried;
        }
    }

    // Both minimums keep the test from passing without testing much: too few attempts in the time,
    // or nearly every block refused, so that inRange hardly ever ran.
    EXPECT_GT (tried, 1000);
    EXPECT_GT (acceptedCount, 100);
}
} // namespace
