/*
 * Searches contact names one Enter at a time and keeps the resume point in a FindStateRecord.
 * SearchNames walks the groups of columns 1 to 3 from the saved phase and slot. In phase 4 it
 * brings each other existing group into column 3, saving the settings and reloading the board
 * before searching it. A group whose file cannot be opened is reported as Skipped and is never
 * opened.
 */
#include "rules/NameSearch.h"

#include "model/AppState.h"
#include "model/Cp1252.h"
#include "storage/BoardLoad.h"
#include "storage/DataPaths.h"
#include "storage/FileIO.h"
#include "storage/GroupRecords.h"
#include "storage/Settings.h"

#include <array>
#include <cmath>
#include <cstring>

namespace tw {

// Emptiness is tested on the trimmed text, but the key keeps its spaces, so "ann " is searched
// with its trailing blank, which a name's padding can supply.
std::optional<QString> SearchKey(const QString& typed) {
    if (TrimSpaces(typed).isEmpty()) return std::nullopt;
    return typed.toLower();
}

namespace {

// Each byte of a stored field as the lower-case character it reads as.
const std::array<char16_t, 256>& LowerCase() {
    // Built once on first use: each byte is decoded as Windows-1252, lower-cased, and its first
    // UTF-16 unit kept.
    static const std::array<char16_t, 256> table = [] {
        std::array<char16_t, 256> t{};
        for (int b = 0; b < 256; ++b) {
            const char c = char(b);
            t[size_t(b)] = DecodeCp1252(&c, 1).toLower().at(0).unicode();
        }
        return t;
    }();
    return table;
}

} // namespace

bool NameMatches(const TextField& name, const QString& key) {
    const std::array<char16_t, 256>& lower = LowerCase();
    std::array<char16_t, kTextFieldSize> text;
    // All bytes of the field are mapped, padding included, so a key can match across the end of
    // the name into the padding spaces.
    for (size_t i = 0; i < text.size(); ++i) text[i] = lower[uint8_t(name[i])];
    return QStringView(text.data(), qsizetype(text.size())).contains(key);
}

void ContinueAfterMatch(FindStateRecord& f, int column, int slot) {
    f.Phase = int16_t(column);
    // A match in the group's last slot resumes at slot 0 of the next column; the last slot of
    // column 2, for example, leaves Phase 3 and NextSlot 0.
    if (slot == kSlotsPerGroup - 1) {
        f.Phase = int16_t(column + 1);
        f.NextSlot = 0;
    } else {
        f.NextSlot = int16_t(slot + 1);
    }
}

void ContinueAfterGroupMatch(FindStateRecord& f, int group, int slot) {
    f.Phase = 4;
    if (slot == kSlotsPerGroup - 1) {
        f.NextGroup = int16_t(group + 1);
        f.NextSlot = 0;
    } else {
        f.NextGroup = int16_t(group);
        f.NextSlot = int16_t(slot + 1);
    }
}

bool PassedOverInGroupSearch(int group, const FindStateRecord& f, const SettingsRecord& s) {
    // Phase 4 overwrites Column3Group, so the group column 3 first held is found through
    // SavedGroup and not through the current setting.
    return group == f.SavedGroup || group == s.Column1Group || group == s.Column2Group;
}

void NameSearch::OpenSearch() {
    FindStateRecord& f = state_;
    f.Active = 1;
    f.SavedGroup = app().Settings.Column3Group;
    f.NextSlot = 0;
    f.NextGroup = 0;
    f.Phase = 1;
}

SearchStep NameSearch::SearchNames(const QString& typed) {
    const std::optional<QString> key = SearchKey(typed);
    if (!key) return {};
    AppState& a = app();
    FindStateRecord& f = state_;
    const auto matches = [&key](const TextField& name) { return NameMatches(name, *key); };

    // A group whose file cannot be opened is passed over with a word, before
    // anything is shown or saved: opening it would end the program, and a
    // column saved on it would end every later start as well.
    const auto unreadable = [&a](int group) -> std::optional<SearchStep> {
        const Status opens = CanOpenDataFile(GroupFilePath(a.DataFolder, group));
        if (opens) return std::nullopt;
        SearchStep step{SearchStep::Skipped};
        step.group = group;
        step.failure = opens.error();
        return step;
    };

    if (f.Phase != 4) {
        // The shown groups, from the column the last match left off at.
        const int first = f.Phase == 2 || f.Phase == 3 ? f.Phase : 1;
        for (int c = first; c <= kColumns; ++c) {
            if (std::optional<SearchStep> skip = unreadable(a.Settings.columnGroup(c))) {
                // The unreadable column is left behind, so the next step begins at the following
                // column, slot 0.
                f.Phase = int16_t(c + 1);
                f.NextSlot = 0;
                return *skip;
            }
            const int s = FindNameInGroupFileOrExit(a.DataFolder, a.Settings.columnGroup(c),
                                                    f.NextSlot, matches);
            if (s >= 0) {
                ContinueAfterMatch(f, c, s);
                return {SearchStep::Found, c, s};
            }
            f.NextSlot = 0;
        }
    }

    // Every other group, shown in column 3 while it is searched; a group that
    // was never shown has no file and is passed over unseen.
    for (int k = f.NextGroup; k < kGroupCount; ++k) {
        if (PassedOverInGroupSearch(k, f, a.Settings)) continue;
        // Tested before openability, so absent files are passed over silently and are not reported
        // as Skipped.
        if (!FileExists(GroupFilePath(a.DataFolder, k))) continue;
        if (std::optional<SearchStep> skip = unreadable(k)) {
            f.Phase = 4;
            f.NextGroup = int16_t(k + 1);
            f.NextSlot = 0;
            return *skip;
        }
        // Column 3 is switched, saved and loaded before the search, so a match is already on show
        // at column kColumns.
        a.Settings.Column3Group = int16_t(k);
        SaveSettingsOrExit();
        LoadBoardOrExit();
        const int s = FindNameInGroupFileOrExit(a.DataFolder, k, f.NextSlot, matches);
        if (s >= 0) {
            ContinueAfterGroupMatch(f, k, s);
            return {SearchStep::Found, kColumns, s};
        }
        f.NextSlot = 0;
    }
    // Only NextGroup is reset here; EndSearchRound resets the phase and the slot for the next
    // round.
    f.NextGroup = 0;
    return {SearchStep::Complete};
}

QString SkippedGroupText(const SearchStep& step) {
    // Groups count from 0 in the state but are shown from 1, so group 4 is reported as Group 5.
    return QStringLiteral("Group %1 cannot be searched: its data file cannot be opened.   "
                          "\r\n\r\n%2:   \r\n%3.   ")
        .arg(QString::number(step.group + 1), step.failure.path, step.failure.reason);
}

void NameSearch::showSavedGroup() {
    // The hover is cleared before the board reloads the restored group, and the settings are saved
    // last.
    app().Settings.Column3Group = state_.SavedGroup;
    ClearHover();
    LoadBoardOrExit();
    SaveSettingsOrExit();
}

void NameSearch::EndSearchRound() {
    FindStateRecord& f = state_;
    f.Phase = 1;
    f.NextSlot = 0;
    f.NextGroup = 0;
    showSavedGroup();
}

void NameSearch::CancelSearch() {
    state_.Active = 0;
    showSavedGroup();
}

QPoint SearchPointerPixels(const QPointF& clientTwips, const QRect& frame, const QRect& slot,
                           double twipsPerPixelX, double twipsPerPixelY) {
    const double x = clientTwips.x() + frame.left() + slot.left() + 1200;
    const double y = clientTwips.y() + frame.top() + slot.top() + 50;
    // Each axis is divided by its own twips-per-pixel and rounded; for example, 3000 twips at 15
    // per pixel gives 200.
    return QPoint(int(std::lround(x / twipsPerPixelX)), int(std::lround(y / twipsPerPixelY)));
}

} // namespace tw
