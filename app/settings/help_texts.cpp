// The handbook's prose. Keys are written as {key:id} (second keys {alt:id}) and menu paths as
// {menu:…}; see help_topic.h.

#include "app/settings/help_topic.h"

namespace brindleaf::HelpTopics {

// Builds the sections of one topic anew on each call, in reading order. Each entry is a heading
// followed by a body, and an empty heading marks text that needs no title. A body is written as
// many adjacent literals which the compiler joins with nothing between them, so each piece must
// carry its own trailing space or \n: without the space after "({key:openLeftFile}) " the text
// would run on as ")and". Markers may open in one literal and close in the next, because they are
// read only after the joining.
std::vector<HelpSection> writtenSections(HelpTopic topic) {
    // There is no default label, so a compiler that warns about unhandled enumerators points out a
    // new topic that has no text here. Each case returns its own list, which is why no break is
    // needed.
    switch (topic) {
        case HelpTopic::gettingStarted:
            // Each list item starts with a typed bullet and ends with \n, except the last, which
            // would otherwise leave an empty line below the list. HelpMarkdown::toHtml builds no
            // list markup; the bullet and the line break are all there is. Characters such as the
            // bullet, the arrow in menu paths and the ellipsis are written directly, and their
            // UTF-8 bytes pass the escaping unchanged because none of them equals an ASCII
            // character.
            return {
                {"",
                 "Brindleaf compares and merges files and folders. Everything happens on your computer: nothing is "
                 "uploaded."},
                {"Start a comparison",
                 "• **Files**: drag two files onto a window, or choose {menu:File ▸ Open Left File…} "
                 "({key:openLeftFile}) "
                 "and {menu:File ▸ Open Right File…} ({key:openRightFile}).\n"
                 "• **Text**: press **Paste Text** in an empty pane, or choose {menu:File ▸ New Text Comparison} "
                 "({key:newTextComparison}).\n"
                 "• **Folders**: drag two folders onto a window, or choose {menu:File ▸ New Folder Comparison} "
                 "({key:newFolderComparison}).\n"
                 "• **Merge**: choose {menu:File ▸ New Three-Way Merge} ({key:newThreeWayMerge}).\n"
                 "• **Images and tables**: drop two images, or two Excel, CSV or TSV files, and they open in their own "
                 "window.\n"
                 "• **Patches**: drop a .diff or .patch file on Home, or choose {menu:File ▸ Open Patch…} "
                 "({key:openPatch})."},
                {"Recent comparisons",
                 "{menu:File ▸ Open Recent} reopens recently compared files, folders and merges."},
            };
        // This topic repeats facts that are set elsewhere in the program, and nothing but the
        // wording ties them together. The 3 lines kept around each difference are the fallback
        // that EditorSettingsTab::refresh shows for the context lines, and the pointer to Settings
        // ▸ Comparison leads to the reload switch built in ComparisonSettingsTab. A change to
        // either has to be carried over here by hand.
        case HelpTopic::files:
            // Strong text must be closed in pairs, since toHtml merely flips between open and
            // closed. Dropping one marker turns the rest of the body round: "**Save and **Undo**"
            // becomes bold "Save and ", plain "Undo" and an empty bold span at the end. The
            // {key:id} placeholders stand in parentheses after the command they belong to, so the
            // sentence still reads well whatever the key is called.
            return {
                {"Reading a comparison",
                 "Green lines exist only on the right, red lines only on the left, and yellow lines changed. Inside a "
                 "changed line the words that changed are highlighted more strongly. Hatched rows are spacers that "
                 "keep matching lines side by side."},
                {"Moving around",
                 "**Next Difference** ({key:nextDifference}) and **Previous Difference** ({key:previousDifference}) "
                 "step through the changes; a click on a band in the centre strip or on a mark in the overview bar at "
                 "the right edge goes there too. {menu:Compare ▸ Go to Line…} ({key:goToLine}) jumps to a line number "
                 "in the focused pane.\n"
                 "**Show Only Differences** hides unchanged lines but keeps 3 lines around each difference; choose "
                 "another number in **Comparison Options ▸ Lines Around Differences**, in the View menu or in "
                 "Settings. A click on the bar that stands for hidden unchanged lines shows them again."},
                {"Copying and editing",
                 "The arrows in the centre strip copy a difference to the other side ({key:copyDifferenceToRight} and "
                 "{key:copyDifferenceToLeft} for the current one). Both panes are editable, and **Undo** "
                 "({key:undo}) covers edits and copies in both. Nothing is written until **Save** ({key:save}), which "
                 "keeps the file's encoding and line endings and asks first when another app changed the file."},
                {"Options",
                 "The Compare menu can ignore whitespace (all of it, changes in it, indentation only or trailing "
                 "whitespace only), case, blank lines and comments. Comments are found by the file's language, shown "
                 "in the status bar; a line holding only a comment then counts as blank.\n"
                 "The View menu turns on line wrapping, syntax highlighting, synchronized horizontal scrolling and "
                 "**Show Whitespace**, which draws spaces as ·, tabs as → and line ends as ¬.\n"
                 "{menu:Edit ▸ Find ▸ Find…} ({key:find}) searches both sides at once, {key:findNext} and "
                 "{key:findPrevious} go to the next and previous match, {key:useSelectionForFind} searches for the "
                 "selected text, and **Find and Replace** ({key:findAndReplace}) opens a find bar for replacing in the "
                 "focused pane only."},
                {"Sides, encodings and locking",
                 "{menu:Compare ▸ Swap Sides} exchanges left and right and keeps unsaved edits. A click on the "
                 "encoding and line endings in a pane's header reopens the file with another encoding when its text "
                 "looks wrong, or locks that side against edits and copies (also in the Compare menu). A lock stays "
                 "on its side when another file is opened there."},
                {"Comparing structure",
                 "JSON, YAML and property-list files (and pasted JSON) are compared by structure with the toolbar's "
                 "**Text / Structure** control or {menu:Compare ▸ Compare Structure} ({key:compareStructure}). Keys "
                 "are matched by name, so key order, formatting, quoting and number notation (1.0 and 1) do not count; "
                 "array items are lined up like lines. The two sides may be in different formats (a YAML and a JSON "
                 "file), and binary property lists work too.\n"
                 "Branches with differences open by themselves, a right-click on a row copies its path or values, "
                 "YAML follows version 1.2 (so yes and on are text, not true), and editing needs a switch back to "
                 "**Text**."},
                {"Stepping through a folder comparison",
                 "A file opened from a folder comparison window can step to the **Next Changed File** "
                 "({key:nextChangedFile}) or **Previous Changed File** ({key:previousChangedFile}) of that comparison, "
                 "in the order its list shows, without opening another window."},
                {"Aligning lines yourself",
                 "Click the line in the left pane, then its partner in the right pane, and choose "
                 "{menu:Compare ▸ Align Lines} ({key:alignLines}). The two are shown side by side between dashed "
                 "rules and the rest is compared around them; alignments move with edits. **Remove Alignment** "
                 "removes the one on the caret's line and **Remove All Alignments** removes them all."},
                {"Files changed by other apps",
                 "A pane without unsaved edits reloads by itself when another app changes its file, and **Undo** "
                 "brings the previous text back. A pane with unsaved edits is never reloaded on its own: its header "
                 "shows **Changed on Disk — Reload** instead. Automatic reloading is turned off in "
                 "**Settings ▸ Comparison**."},
            };
        // Pasting and typing have a topic to themselves, while the steps for opening an empty text
        // comparison are in the getting started topic. The button names Paste Text and Save As are
        // typed out in the prose, so renaming a button means searching these texts as well.
        case HelpTopic::text:
            // A single section with an empty heading. The {key:paste} placeholder stands in the
            // middle of the sentence without parentheses, so whatever replaces it has to read as a
            // noun. The \n between the two paragraphs gives one line break, not an empty line.
            return {
                {"",
                 "In an empty pane, **Paste Text** puts the clipboard's text there, and **Type Text** (or a click "
                 "anywhere else in the empty pane) gives an empty pane to type or paste into with {key:paste}. "
                 "Pasting into a pane that shows a file replaces its text as an undoable edit; the file changes "
                 "only when saved.\n"
                 "Text not saved to a file is marked **Untitled**, and **Save As** writes it to a file. Brindleaf "
                 "asks before it closes a window with unsaved text."},
            };
        // The regular expressions described under Ignore rules are separate from the switches for
        // case, blank lines and comments, which the files topic explains under Options. Keep the
        // two descriptions apart when either feature changes.
        case HelpTopic::rules:
            // The limits named here, a block of at least two lines for a move and the first 32 MiB
            // for the byte view, are plain prose and do not follow the code that applies them. The
            // pointer to Comparing Files is plain text too: toHtml makes no links, so the name
            // must be kept in step by hand.
            return {
                {"Ignore rules",
                 "**Comparison Options ▸ Ignore Rules…** ({key:ignoreRules}) lists regular expressions for text that "
                 "never counts as a difference (timestamps, build numbers, generated IDs), with ready-made ones in "
                 "the **Common Rules** menu. Matching text is removed before lines are compared, a rule that matches "
                 "a whole line makes it equal to any other matching line, and exported patches always include every "
                 "difference."},
                {"Moved lines",
                 "A block of at least two lines removed in one place and added unchanged in another is shown in "
                 "purple with a bar on its left edge, and the status bar counts moved blocks. "
                 "{menu:View ▸ Show Moved Lines} turns this off."},
                {"JSON and XML",
                 "The toolbar's **Format** menu pretty-prints both sides as JSON or XML as one undoable change, so "
                 "only real changes remain. Comparing JSON by key, ignoring layout and key order, is "
                 "**Compare Structure** (see Comparing Files)."},
                {"Word, RTF and PDF documents",
                 "Word (.docx, .doc), RTF, OpenDocument (.odt) and PDF files open as their text, read-only because "
                 "saving would lose the formatting. Scanned PDFs hold only pictures and have no text to compare."},
                {"Binary files",
                 "When two binary files differ, **Compare Bytes…** in the status bar (or {key:compareBytes}) shows "
                 "both in hex with the differing bytes highlighted and **Next** and **Previous Difference** buttons. "
                 "Bytes are compared at the same position, and the first 32 MiB of each file are shown."},
            };
        // This topic uses neither {key:id} nor {menu:…} placeholders; its controls sit in the
        // image and table windows and are named in strong text only. If one of them gets a
        // shortcut, add a placeholder here and an entry in the shortcuts topic rather than typing
        // the keys out.
        case HelpTopic::media:
            // File extensions are written without backquotes here, as in the other topics, while
            // things to type, such as commands and patterns, are set as code. The arrow in "old →
            // new" shows the form that changed cells take, so it is part of the description and
            // not a menu path.
            return {
                {"Images",
                 "Drop two images on Home or on an image window. **Side by Side** shows both, **Swipe** lays one over "
                 "the other up to a line you drag, **Blend** fades from the left image to the right one so that small "
                 "shifts show as ghosting, and **Difference** marks changed pixels in magenta. **Tolerance** ignores "
                 "small colour changes such as compression noise.\n"
                 "**Metadata** in the toolbar compares resolution, colour profile, camera and EXIF details, with "
                 "differing fields marked in orange."},
                {"Tables and Excel workbooks",
                 "**Compare Tables** reads Excel workbooks (.xlsx, .xlsm), CSV and TSV files or pasted tables. Rows "
                 "are matched by position or by chosen key columns (such as an ID), and changed cells show old → new.\n"
                 "A workbook is compared one sheet at a time, chosen in the side's header; the other side follows "
                 "when it has a sheet of the same name. Cells show what Excel shows for numbers, dates, TRUE/FALSE "
                 "and formula results. Old .xls files must first be saved as .xlsx."},
            };
        // Several statements have a counterpart in FolderSettingsTab and should change together
        // with it: the tolerance examples of 2 seconds and 1 hour match the titles for 2 and 3600,
        // the sample exclusions equal the placeholder of the Exclude field, and the note that sync
        // is off while links are followed also stands under the heading of that tab.
        case HelpTopic::folders:
            // The first body is long, so its paragraphs are parted by \n\n, which toHtml turns
            // into two line breaks and so one empty line; a single \n would only start a new line.
            // The sample patterns stand in backquotes. Inside code toHtml looks for nothing but
            // the closing backquote, so patterns containing ** could be shown there as well,
            // whereas outside code they would switch bold on or off.
            return {
                {"",
                 "The list shows every item with its status: **Same**, **Different**, **Left only**, **Right only** "
                 "or **File vs. folder**. The toolbar switches between **Table** and **Side by Side**, and a "
                 "double-click on a file compares it.\n\n"
                 "**Show Differences** hides matching items. Names or patterns typed in **Exclude** (for example "
                 "`.git, build, *.o`) apply on Return, and **Filters ▸ Save Current Filter** saves a filter set.\n\n"
                 "Comparing never changes anything. **Comparison Options** chooses how files are compared: by "
                 "contents (byte by byte), by size and modification date, by size only, by modification date only "
                 "or by name only. Dates may differ by a chosen tolerance, such as 2 seconds for FAT and network "
                 "drives or 1 hour for a daylight-saving shift. **Ignore Line Endings** treats text files that "
                 "differ only in CRLF and LF as the same.\n\n"
                 "**Follow Symbolic Links** compares what links point to instead of the links; a link back to a "
                 "folder above it is not followed, and sync and file operations are off while it is on.\n\n"
                 "**Filter by name** in the toolbar ({key:find}) lists only items whose name contains the text, "
                 "with the folders that hold them; Escape clears it.\n\n"
                 "**Filters ▸ Show** lists all items, only differences, only matches, only items on one side or "
                 "only items on both sides.\n\n"
                 "**Filters ▸ Exclusion Rules** leaves out items by name, path (with or without letter case), size "
                 "or modification date, using any or all of the rules. A rule that matches an item on either side "
                 "leaves it out on both, so Sync never treats it as missing.\n\n"
                 "**Comparison Options ▸ Also Compare** can count files with different tags as different.\n\n"
                 "A right-click offers **Copy Modified Date** and **Copy Tags** to the other side; the **Left Side** "
                 "and **Right Side** submenus rename, create a folder, set the modification date, copy or move "
                 "items to another folder (optionally keeping their folders; nothing there is replaced) or move "
                 "them to the Trash.\n\n"
                 "A file found only on the left with the same contents as a file found only on the right is shown "
                 "as **Moved to …** and **Moved from …**: it was renamed or moved to another folder.\n\n"
                 "**Comparison Options** can make text files that differ only in whitespace, case, blank lines or "
                 "comments count as the same, and Sync then leaves them alone.\n\n"
                 "Changing items is off for archives and while symbolic links are followed."},
                {"Archives",
                 "A .zip, .tar, .tar.gz (.tgz), .tar.bz2 or .tar.xz file dropped or chosen on either side is compared "
                 "by its contents with a folder or another archive. Archives are opened read-only: Brindleaf extracts "
                 "a temporary copy (the archive itself is never changed), Sync is off for that side, and the copy is "
                 "deleted at quit. An archive that holds a single folder, as a file manager's Compress makes, "
                 "compares that folder."},
                {"Size and date filters",
                 "The **Filters** menu shows only files above or below a size or modified recently. Filters change "
                 "what is shown, not what is compared or synced, and they are saved with filter sets."},
            };
        // The text makes promises about what a sync copies, replaces, renames or moves to the
        // Trash, and readers choose a mode by them. Whoever changes the behaviour of a mode has to
        // change its entry here, and the shorter statement on syncs and copies in the safety
        // topic.
        case HelpTopic::sync:
            // Opposite directions share one entry, with the slash inside the strong text, so a
            // difference between the two directions would need entries of their own. The log
            // folder is typed out as text with a literal ~ and is not taken from the code that
            // writes the logs. Backquotes set it as code, which also marks it as something to
            // copy.
            return {
                {"Sync modes",
                 "• **Update Right / Left** copies new files and newer files, never deletes and never replaces a newer "
                 "file.\n"
                 "• **Mirror to Right / Left** makes one folder match the other: different files are replaced, "
                 "renamed files are renamed to match, and extra items go to the Trash.\n"
                 "• **Update Both Sides** copies new and changed items both ways. The first time, the newer version "
                 "of a file wins and nothing is deleted. After each sync the folders' state is remembered, so that "
                 "next time a file deleted on one side is moved to the Trash on the other, the side that changed a "
                 "file wins whatever the dates, and a file changed on both sides is left for you; "
                 "**Sync ▸ Forget Last Sync** goes back to dates.\n"
                 "• **Copy to Right / Left** (right-click) copies just the selected items."},
                {"Nothing happens without your review",
                 "Every sync starts with a preview that lists each step, and any step can be unticked. Replacing "
                 "items or moving them to the Trash asks once more. Just before each step the item is examined again "
                 "and skipped when it changed since the comparison. Replaced and removed items go to the Trash, and "
                 "a log of each sync is saved in `~/.local/state/Brindleaf/Logs`."},
            };
        // The commands for conflicts are described here in sentences and listed again, with the
        // same ids, under Merging in the shortcuts topic. A renamed id must be changed in both
        // places.
        case HelpTopic::merge:
            // The ids nextDifference, previousDifference and save are the ones the files topic
            // uses: in a merge the same keys step through conflicts and save the result, so there
            // are no separate ids for them. Of the two orders for taking both versions only left
            // first is given a key, which is why the placeholder sits in parentheses with its own
            // explanation.
            return {
                {"",
                 "A three-way merge combines two versions of a file (**Left** and **Right**) that both came from "
                 "one common version (**Base**). Changes on only one side are merged automatically; places changed "
                 "differently on both sides become conflicts.\n"
                 "The result shows conflict markers. For the current conflict the panel shows each version, with "
                 "**Use Left** ({key:useLeftForConflict}), **Use Right** ({key:useRightForConflict}), both in either "
                 "order ({key:useBothLeftFirst} for left first) or **Use Base**; {key:useLeftForAll} and "
                 "{key:useRightForAll} use the left or right side for every conflict. The result can also be "
                 "edited directly, {key:nextDifference} and {key:previousDifference} move between conflicts, "
                 "{key:save} saves, and Brindleaf asks before saving while conflicts remain.\n"
                 "**Open a File with Conflicts** resolves a file that already holds conflict markers, such as one "
                 "left by a Git merge."},
            };
        // Git, the command line and the session bus share this topic because all three connect the
        // program to other tools. The command's options are listed here as prose, so a new or
        // renamed option does not appear by itself; the text sends readers to the command's own
        // help for the full list.
        case HelpTopic::git:
            // Commands and options are set in backquotes, each pair closed within its sentence.
            // Capitals such as BASE, LEFT and FILE stand for what the user fills in. Angle
            // brackets would work too, as toHtml escapes them, but capitals are used throughout.
            // The exit statuses 0, 1 and 2 are something scripts rely on, so this sentence must
            // agree with what the command returns. The strong text around the second action runs
            // across two literals, which is fine once they are joined.
            return {
                {"Git",
                 "{menu:Compare ▸ Compare with Git HEAD} ({key:compareWithGitHead}) shows the committed version of "
                 "the current file beside the working copy; the committed side is read-only, but changes can be "
                 "copied back from it.\n"
                 "{menu:Compare ▸ Show Git Changes…} ({key:showGitChanges}) lists the conflicted, staged, not staged "
                 "and untracked files of a repository, and a double-click compares one or resolves its conflicts. A "
                 "staged file compares the last commit with the staged version, a file with unstaged edits the "
                 "staged version with the working file. **Compare Revisions** at the top of that window lists every "
                 "file that differs between any two branches, tags or commits.\n"
                 "{menu:Compare ▸ Show File History} ({key:showFileHistory}), the **File History** tile on Home or "
                 "**Show File History** in the Git Changes list shows every commit that changed a file, following "
                 "renames. A double-click on a commit shows what it changed, a version can be compared with the "
                 "working copy, and two commits selected with Ctrl+click are compared with **Compare Selected**.\n"
                 "Brindleaf needs Git; install it with your package manager (for example `sudo apt install git`)."},
                {"The brindleaf command",
                 "{menu:Help ▸ Install Command Line Tool…} adds `brindleaf` to /usr/local/bin.\n"
                 "With windows: `brindleaf a.txt b.txt` compares files or folders, "
                 "`brindleaf --merge BASE LEFT RIGHT -o OUTPUT` opens a three-way merge, `brindleaf --resolve FILE` "
                 "resolves conflict markers, and `--wait` waits until the window closes.\n"
                 "Without a window, for scripts: `brindleaf --quiet A B` sets only the exit status (0 same, 1 "
                 "different, 2 trouble), `--brief` lists the differences, `--diff` prints a patch and "
                 "`--report FILE` writes an HTML report. The options `--ignore-whitespace`, `--ignore-indentation`, "
                 "`--ignore-trailing-whitespace`, `--ignore-case`, `--ignore-blank-lines`, `--ignore REGEX` and "
                 "`--exclude PATTERN` can be added, `--structure` compares JSON, YAML or property-list files by key "
                 "(with `--quiet` or `--brief`), and `brindleaf --diff --help` lists everything.\n"
                 "The installer offers the setup commands for git difftool and mergetool to copy."},
                {"Automation",
                 "Brindleaf offers three actions on the session bus (D-Bus), for scripts and automation tools: "
                 "**Compare Files or Folders** returns a summary, the list of differences or a patch; **Are Files the "
                 "Same?** returns Yes or No, for use in a condition; **Open Comparison in Brindleaf** opens two files "
                 "or folders in a window. They only read your files."},
            };
        // Covers everything that leaves or enters the program as a file of its own: patches,
        // reports, printed pages and saved sessions. Export, copy and print are given here by menu
        // path alone; their keys are found in the shortcuts topic.
        case HelpTopic::sharing:
            // The {menu:…} form is used for paths that begin at File, Edit, View, Compare or Help.
            // Paths that begin elsewhere, such as at Filters, Sync or Settings, are plain strong
            // text, as are buttons like Apply Patch. Keep to this when adding a path. The state
            // names, such as Applies (lines moved), repeat what the patch window shows and are
            // matched by wording only. The apostrophe in "don't" needs no care, as appendEscaped
            // leaves it alone.
            return {
                {"Patches",
                 "{menu:File ▸ Export Patch…} saves the differences as a standard unified diff (.diff) that "
                 "`git apply` and `patch` can apply to the left file; {menu:Compare ▸ Copy Patch} copies it instead."},
                {"Opening and applying a patch",
                 "{menu:File ▸ Open Patch…} ({key:openPatch}), or a .diff or .patch file dropped on Home, lists each "
                 "file the patch changes and whether each part fits: **Applies**, **Applies (lines moved)** when the "
                 "file changed elsewhere since the patch was made, **Already applied**, or what is wrong.\n"
                 "The folder the paths start from is found automatically, and **Change…** chooses another. A "
                 "double-click on a file compares it before and after, and saving the right side applies that file "
                 "alone. **Apply Patch…** changes every file that fits after asking, leaves files that don't fit "
                 "alone, never lets a new file replace anything and moves deleted files to the Trash; **Reverse** "
                 "takes a patch back out.\n"
                 "In file managers, .diff and .patch files get coloured thumbnails, and `brindleaf-preview FILE` "
                 "prints the same coloured preview as a web page."},
                {"Reports and printing",
                 "{menu:File ▸ Export Report…} saves a file or folder comparison as a web page that opens in any "
                 "browser, in light or dark mode; {menu:File ▸ Print…} prints the same report. Folder reports list "
                 "the rows currently shown, so filters and Only Differences apply."},
                {"Saved sessions",
                 "{menu:File ▸ Save Session…} names the current file or folder comparison and remembers its options "
                 "(or folder filters). Saved sessions appear on Home under **Saved**, and a right-click removes one."},
                {"From your file manager",
                 "Select one or two files or folders in your file manager, right-click, and choose **Compare with "
                 "Brindleaf**. The menu entry comes with Brindleaf's desktop file; when it is not listed, look for it "
                 "under the file manager's actions or open-with menu."},
            };
        // A reference list that gathers the ids scattered over the other topics and adds some that
        // appear nowhere else in these texts, such as recompare, jumpToSelection and closeWindow.
        // A new command with a shortcut therefore needs an entry here even when its own topic
        // already names the key.
        case HelpTopic::shortcuts:
            // Here the placeholder itself is wrapped in strong markers, so the key stands out and
            // the description stays plain, the reverse of the other topics. Within a body " · "
            // parts the entries of one row and \n starts the next row. The {alt:help} entry is the
            // only use of a second key. Where one key does different things by window, as find
            // does in a folder comparison, the difference is added in parentheses.
            return {
                {"Opening",
                 "**{key:newFileComparison}** new file comparison · **{key:newTextComparison}** new text comparison · "
                 "**{key:newFolderComparison}** new folder comparison\n"
                 "**{key:newThreeWayMerge}** new three-way merge · **{key:openPatch}** open a patch · **{key:home}** "
                 "Home\n"
                 "**{key:openLeftFile}** and **{key:openRightFile}** open the left and right file"},
                {"Saving and sharing",
                 "**{key:save}** save · **{key:saveAs}** save as · **{key:saveAll}** save all\n"
                 "**{key:exportPatch}** export patch · **{key:exportReport}** export report · **{key:print}** print · "
                 "**{key:copyPatch}** copy patch"},
                {"Finding",
                 "**{key:find}** find in both panes (in a folder comparison: filter by name)\n"
                 "**{key:findNext}** and **{key:findPrevious}** next and previous match · "
                 "**{key:useSelectionForFind}** "
                 "find the selected text\n"
                 "**{key:findAndReplace}** find and replace in the focused pane · **{key:jumpToSelection}** jump to "
                 "the selection\n"
                 "**{key:goToLine}** go to line"},
                {"Differences",
                 "**{key:nextDifference}** and **{key:previousDifference}** next and previous difference or conflict\n"
                 "**{key:copyDifferenceToRight}** and **{key:copyDifferenceToLeft}** copy the current difference to "
                 "the right and left\n"
                 "**{key:copyAllToRight}** and **{key:copyAllToLeft}** copy all to the right and left\n"
                 "**{key:swapSides}** swap sides · **{key:alignLines}** align the lines with the caret\n"
                 "**{key:nextChangedFile}** and **{key:previousChangedFile}** next and previous changed file of a "
                 "folder comparison\n"
                 "**{key:recompare}** compare again · **{key:ignoreRules}** ignore rules · **{key:compareBytes}** "
                 "compare bytes (hex)"},
                {"Merging",
                 "**{key:useLeftForConflict}** and **{key:useRightForConflict}** use left and right for the current "
                 "conflict · **{key:useBothLeftFirst}** use both, left first\n"
                 "**{key:useLeftForAll}** and **{key:useRightForAll}** use left and right for every conflict"},
                {"View and formats",
                 "**{key:showOnlyDifferences}** show only differences · **{key:wrapLines}** wrap lines\n"
                 "**{key:compareStructure}** compare structure (JSON, YAML, property lists) · **{key:formatJSON}** "
                 "format JSON · **{key:formatXML}** format XML"},
                {"Git",
                 "**{key:compareWithGitHead}** compare with Git HEAD · **{key:showFileHistory}** file history · "
                 "**{key:showGitChanges}** show Git changes"},
                {"Everywhere",
                 "**{key:undo}** and **{key:redo}** undo and redo · **{key:closeWindow}** close window · "
                 "**{key:settings}** Settings · **{key:help}** or **{alt:help}** Help"},
            };
        // These are short forms of statements made in detail under files, folders and sync: asking
        // before a changed file is overwritten, comparing without modifying, and moving items to
        // the Trash. When one of those changes, this summary must not be left behind.
        case HelpTopic::safety:
            // The first section is a bulleted list in the same form as in the getting started
            // topic, with \n after each item but the last. The second mixes both kinds of path:
            // the Help entry is a {menu:…} placeholder, while the place in Settings is strong
            // text, because it names a tab and a section rather than a menu.
            return {
                {"Your files are safe",
                 "• Comparing never modifies files.\n"
                 "• Saving writes a complete new copy and swaps it in, so a failed save never leaves a half-written "
                 "file, and Brindleaf asks before overwriting a file another app changed.\n"
                 "• Syncs and copies never delete: replaced and removed items go to the Trash.\n"
                 "• Unsaved changes are never discarded without asking."},
                {"Privacy",
                 "Brindleaf works entirely on your computer, collects no data and never goes online. Updates come "
                 "from your package manager ({menu:Help ▸ Check for Updates…} and **Settings ▸ Windows ▸ Updates** "
                 "say so)."},
            };
    }
    // Reached only for a value that matches no case, such as an integer cast to HelpTopic. The
    // empty list means a topic without sections, so callers must cope with having no first
    // element. Without this return the function could run off its end, which is undefined
    // behaviour once the result is used.
    return {};
}

}  // namespace brindleaf::HelpTopics
