// The loaded-file line, the note of a file's doubts and warnings, and the question
// before a doubtful file goes out.
#include "tests/app/updater_fixture.h"

#include "app/ids.h"
#include "tests/support/scoped_env.h"
#include "transfer/transfer.h"

#include <wx/tooltip.h>

namespace {

class LoadedFileTest : public UpdaterTest
{
protected:
    wxString FileLine() { return Page().FileLine()->GetLabel(); }
    // The file line's text with its line breaks undone.
    wxString JoinedFileLine()
    {
        wxString joined = FileLine();
        joined.Replace("\n", " ");
        return joined;
    }
    // Every line of the file line within the window's width, so no word is cut at its edge.
    bool FileLineFits()
    {
        for (const wxString& line : wxSplit(FileLine(), '\n', '\0'))
            if (Page().FileLine()->GetTextExtent(line).x > Frame().GetClientSize().x - 20)
                return false;
        return Page().FileLine()->GetSize().x <= Frame().GetClientSize().x - 20;
    }
    bool NoteShown() { return Page().FileNote()->IsShown(); }
    wxString Note() { return Page().FileNote()->GetLabel(); }
    wxString NoteTip()
    {
        wxToolTip* tip = Page().FileNote()->GetToolTip();
        return tip ? tip->GetTip() : wxString();
    }
    bool WaitIdle()
    {
        return RunUntil(
            [&] { return Controller().State() == TransferState::STATE_IDLE && !Controller().Busy(); },
            std::chrono::seconds(5));
    }
};

// Four bytes at 0x1000 (sum 10, checksum 0xFFF5), then the end-of-file record.
const std::string kFourBytes = ":0410000001020304E2\n:00000001FF\n";

TEST_F(LoadedFileTest, LineNamesWhatIsLoadedOrWhyNothingIs)
{
    ScopedEnv plain("LC_ALL", "C"); // the system's reason in English
    StartApp();
    const struct
    {
        const char* name;
        std::string text; // empty: no such file
        const char* line;
    } cases[] = {
        {"plain.hex", kFourBytes, "File: plain.hex, 4 bytes, checksum 0xFFF5"},
        {"signed.hex", "ORVANE-TARVIN-01 Tarvin OS 2.1\n" + kFourBytes,
         "File: signed.hex \"Tarvin OS 2.1\", 4 bytes, checksum 0xFFF5"},
        {"missing.hex", "",
         "No firmware loaded: missing.hex (Error: Can't open file. No such file or directory)"},
        {"low.hex", ":010FFF0042AF\n", "No firmware loaded: low.hex (Address out of range < 0x1000)"},
        {"cr-only.hex",
         [] {
             std::string text;
             for (int i = 0; i < 40; ++i)
                 text += ":0410000001020304E2\r";
             return text;
         }(),
         "No firmware loaded: cr-only.hex (Bad record on line 1: the lines end in CR alone, which Intel HEX "
         "does not use: save the file with LF or CR LF line ends)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = c.text.empty() ? dir.File(c.name) : dir.Write(c.name, c.text);
        Load(path);
        // Why nothing is loaded is whole in the window, broken between words; what is loaded
        // may give way. The full path is the tooltip, after the line when that is cut, and
        // both are the accessible name.
        const wxString line = wxString::FromUTF8(c.line);
        if (line.StartsWith("No firmware loaded: "))
            EXPECT_EQ(JoinedFileLine(), line);
        EXPECT_TRUE(FileLineFits()) << FileLine();
        wxToolTip* tip = Page().FileLine()->GetToolTip();
        ASSERT_NE(tip, nullptr);
        EXPECT_EQ(tip->GetTip(), wxString::FromUTF8(path) + (JoinedFileLine() == line ? "" : "\n" + line));
        EXPECT_EQ(Page().FileLine()->GetName(), wxString::FromUTF8(c.line) + "\n" + wxString::FromUTF8(path));
        EXPECT_FALSE(NoteShown());
        EXPECT_FALSE(Page().FileMenu()->IsEnabled(ID_LOAD_NOTES));
    }
    // A reason longer than the few lines there is room for ends at a word, and is whole in the
    // tooltip; so is one whose file's name alone is wider than the window.
    std::string cr_only;
    for (int i = 0; i < 40; ++i)
        cr_only += ":0410000001020304E2\r";
    const std::string reason =
        " (Bad record on line 1: the lines end in CR alone, which Intel HEX does not use: "
        "save the file with LF or CR LF line ends)";
    const struct
    {
        std::string name;
        bool cut_at_a_word;
    } long_cases[] = {
        {"the synthesizer's new firmware as the maker's web site gave it on the first of the month, "
         "fetched again after the hotel's network cut the first download short.hex",
         true},
        {std::string(90, 'm') + ".hex", false},
    };
    for (const auto& c : long_cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.Write(c.name, cr_only);
        Load(path);
        const wxString line = wxString::FromUTF8("No firmware loaded: " + c.name + reason);
        const wxString joined = JoinedFileLine();
        if (c.cut_at_a_word) {
            EXPECT_TRUE(FileLineFits()) << FileLine();
            ASSERT_TRUE(joined.EndsWith(wxString::FromUTF8("\u2026"))) << joined;
            const wxString kept = joined.substr(0, joined.size() - 1);
            EXPECT_TRUE(line.StartsWith(kept)) << joined;
            EXPECT_EQ(line[kept.size()], ' ') << joined;
        }
        wxToolTip* tip = Page().FileLine()->GetToolTip();
        ASSERT_NE(tip, nullptr);
        EXPECT_EQ(tip->GetTip(), wxString::FromUTF8(path) + "\n" + line);
        EXPECT_EQ(Page().FileLine()->GetName(), line + "\n" + wxString::FromUTF8(path));
    }
    // A long name gives way in the fixed window; the length and the checksum stay in view.
    const std::string long_name = std::string(120, 'n') + ".hex";
    Load(dir.Write(long_name, "ORVANE-TARVIN-01 " + std::string(100, 's') + "\n" + kFourBytes));
    EXPECT_TRUE(FileLine().StartsWith("File: nnn")) << FileLine();
    EXPECT_TRUE(FileLine().EndsWith("..., 4 bytes, checksum 0xFFF5")) << FileLine();
    EXPECT_LE(Page().FileLine()->GetTextExtent(FileLine()).x, Page().FileLine()->GetSize().x);
}

// A file's name and signature come from elsewhere: what would hide part of them or turn the
// line around shows as a replacement, in the line, its tooltip and the status line.
TEST_F(LoadedFileTest, InvisibleCharactersInANameOrSignatureShowAsReplacements)
{
    StartApp();
    const std::string rlo = "\xE2\x80\xAE";
    Load(dir.Write("Tar\xE2\x80\x8Bvin" + rlo + ".hex", "ORVANE-TARVIN-01 OS " + rlo + "2.1\n" + kFourBytes));
    EXPECT_EQ(FileLine(),
              wxString::FromUTF8("File: Tar\uFFFDvin\uFFFD.hex \"OS \uFFFD2.1\", 4 bytes, checksum 0xFFF5"));
    wxToolTip* tip = Page().FileLine()->GetToolTip();
    ASSERT_NE(tip, nullptr);
    EXPECT_EQ(tip->GetTip(), wxString::FromUTF8(dir.File("Tar\uFFFDvin\uFFFD.hex")));
    EXPECT_EQ(Status(), wxString::FromUTF8("File loaded: OS \uFFFD2.1(4)"));
}

// A file read and refused, or one that cannot be opened at all, leaves nothing to send:
// Update Firmware says the error again, the line that nothing is loaded, and sends nothing.
TEST_F(LoadedFileTest, FailedOpenAfterAGoodLoadLeavesNothingToSend)
{
    MidiCapture& port = AddPort("Instrument");
    StartApp();
    const std::string good = dir.Write("good.hex", kFourBytes);
    const struct
    {
        const char* name;
        std::string path;
        const char* status;
        bool dropped = false; // on the window, not through File > Open
    } cases[] = {
        {"missing", dir.File("missing.hex"), "Error: Can't open file."},
        {"a folder", dir.Path(), "Error: Can't open file."},
        {"a folder, dropped", dir.Path(), "Error: Can't open file.", true},
        {"line longer than any record", dir.Write("long.hex", ":" + std::string(600, '0') + "\n"),
         "Error: File contains a bad record."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Load(good);
        ASSERT_FALSE(Loaded().Image().empty());
        if (c.dropped)
            EXPECT_TRUE(Frame().OpenDroppedFiles(wxArrayString(1, wxString::FromUTF8(c.path))));
        else
            Load(c.path);
        EXPECT_EQ(Status(), c.status);
        EXPECT_TRUE(Loaded().Image().empty());
        EXPECT_TRUE(FileLine().StartsWith("No firmware loaded: ")) << FileLine();

        Frame().SetStatusText("Ready", 0);
        PressUpdate();
        EXPECT_EQ(Status(), c.status);
        EXPECT_EQ(Frame().GetStatusBar()->GetStatusText(1), "No firmware loaded");
        EXPECT_EQ(Controller().State(), TransferState::STATE_IDLE);
    }
    RunFor(std::chrono::milliseconds(300));
    EXPECT_EQ(port.Count(), 0u);
    EXPECT_TRUE(boxes.empty());
}

// A download cut short at a line end: the window says so at once, and Update asks first.
TEST_F(LoadedFileTest, CutShortFileShowsItsDoubtAndGoesOutOnlyOnYes)
{
    MidiCapture& port = AddPort("Instrument");
    StartApp();
    const std::string doubt =
        "the file has no end-of-file record, so it may have been cut short: 2 lines were read";
    Load(dir.Write("cut.hex", ":0410000001020304E2\n:02100400AABB85\n"));
    EXPECT_EQ(Status(), "File loaded: (6)");
    ASSERT_TRUE(NoteShown());
    EXPECT_TRUE(Note().StartsWith("Doubtful file: the file has no end-of-file record")) << Note();
    EXPECT_EQ(NoteTip(), doubt);
    EXPECT_TRUE(Page().FileNote()->GetName().Contains(doubt));
    EXPECT_TRUE(Page().FileMenu()->IsEnabled(ID_LOAD_NOTES));

    // No, and the default: nothing goes out.
    box_answers = {wxID_NO};
    PressUpdate();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Send anyway?");
    EXPECT_TRUE(boxes[0].message.Contains(doubt)) << boxes[0].message;
    EXPECT_EQ(boxes[0].style & (wxYES_NO | wxNO_DEFAULT), wxYES_NO | wxNO_DEFAULT);
    EXPECT_EQ(Status(), "Nothing was sent.");
    EXPECT_EQ(Controller().State(), TransferState::STATE_IDLE);
    RunFor(std::chrono::milliseconds(300));
    EXPECT_EQ(port.Count(), 0u);

    // Yes: the image goes out as loaded.
    box_answers = {wxID_YES};
    PressUpdate();
    EXPECT_EQ(boxes.size(), 2u);
    EXPECT_EQ(Status(), "Downloading...");
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(Status(), "Download complete, sent 6 bytes");
    EXPECT_TRUE(port.WaitFor(3, std::chrono::seconds(2)));

    // A sound file next asks nothing and shows no note.
    Load(dir.Write("whole.hex", kFourBytes));
    EXPECT_FALSE(NoteShown());
    EXPECT_FALSE(Page().FileMenu()->IsEnabled(ID_LOAD_NOTES));
}

// Data records after a stray end-of-file record are left out: the window asks first.
TEST_F(LoadedFileTest, FileCutByItsOwnEndRecordGoesOutOnlyOnYes)
{
    MidiCapture& port = AddPort("Instrument");
    StartApp();
    const std::string doubt =
        "the end-of-file record on line 2 is followed by 2 data records: their 6 data bytes are left out";
    Load(dir.Write("cut.hex", kFourBytes + ":02100400AABB85\n\n:0410060001020304DC\n\x1A"));
    EXPECT_EQ(Status(), "File loaded: (4)");
    ASSERT_TRUE(NoteShown());
    EXPECT_TRUE(Note().StartsWith("Doubtful file: the end-of-file record on line 2")) << Note();
    EXPECT_EQ(NoteTip(), doubt);

    box_answers = {wxID_NO};
    PressUpdate();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Send anyway?");
    EXPECT_TRUE(boxes[0].message.Contains(doubt)) << boxes[0].message;
    EXPECT_EQ(Status(), "Nothing was sent.");
    RunFor(std::chrono::milliseconds(300));
    EXPECT_EQ(port.Count(), 0u);
}

// Warnings that are no doubts show at load too, and the whole list is a keystroke away;
// they ask nothing before sending.
TEST_F(LoadedFileTest, EveryWarningIsInTheWindowBeforeUpdate)
{
    StartApp();
    Load(dir.Write("doubled.hex", ":0410000001020304E2\n"
                                  ":02100200AABB87\n"
                                  ":00000001FF\n"
                                  ":020000040000FA\n"));
    const wxString overwrite =
        "line 2 writes other values over 2 bytes of line 1, the first at address 0x1002; the later values "
        "are kept";
    const wxString after = "line 4 follows the end-of-file record on line 3 and is ignored";
    ASSERT_TRUE(NoteShown());
    // Cut to fit, but where the rest is stays in view.
    EXPECT_TRUE(Note().StartsWith("Warning: line 2 writes")) << Note();
    EXPECT_TRUE(Note().EndsWith(" (1 more)")) << Note();
    EXPECT_TRUE(Page().FileNote()->GetName().StartsWith("Warning: " + overwrite + " (1 more)"));
    EXPECT_EQ(NoteTip(), overwrite + "\n" + after);
    EXPECT_TRUE(Page().FileNote()->GetName().Contains(after));

    Choose(ID_LOAD_NOTES);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Load warnings");
    EXPECT_EQ(boxes[0].message, overwrite + "\n\n" + after);

    // With the note of a setting too fast for a cable as well, everything stays inside the
    // fixed window.
    Choose(ID_INTERVAL_FIRST); // 150 ms, with 256-byte packets
    ASSERT_TRUE(Page().WireNote()->IsShown());
    Frame().Layout();
    EXPECT_LE(Page().ProgressGauge()->GetRect().GetBottom(), Frame().GetClientSize().y);
}

} // namespace
