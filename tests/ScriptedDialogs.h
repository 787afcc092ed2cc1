#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <optional>
#include <vector>

#include "Dialogs.h"

// Answers the dialogs of a command or the window from a script and keeps
// what was asked.
class ScriptedDialogs : public Dialogs {
  public:
    struct Asked {
        QString caption;
        QString text;
        MessageIcon icon = MessageIcon::None;
        bool with_cancel = false;
        QString value;  // input dialogs: the pre-filled text
    };

    bool ShowMessage(const MessageRequest& request) override {
        asked.push_back({request.caption, request.text, request.icon, request.with_cancel, {}});
        if (on_ask) {
            on_ask();
        }
        if (confirmations.empty()) {
            return true;
        }
        const bool answer = confirmations.front();
        confirmations.pop_front();
        return answer;
    }

    std::optional<QString> AskText(const InputRequest& request) override {
        asked.push_back({request.caption, request.prompt, MessageIcon::None, true, request.value});
        if (on_ask) {
            on_ask();
        }
        if (inputs.empty()) {
            ADD_FAILURE() << "unexpected input dialog " << request.caption.toStdString();
            return std::nullopt;
        }
        // Taken apart rather than copied whole: GCC 12 warns, wrongly, that a
        // copied optional<QString> may be uninitialised.
        const bool given = inputs.front().has_value();
        const QString text = given ? *inputs.front() : QString();
        inputs.pop_front();
        return given ? std::optional<QString>(text) : std::nullopt;
    }

    std::optional<QString> AskSaveFileName(const QString& caption, const QString&,
                                           const QString&) override {
        asked.push_back({caption, {}, MessageIcon::None, true, {}});
        return save_as;
    }

    bool KeepWaiting(const QString& caption, const QString& text) override {
        waiting_captions.push_back(caption);
        waiting_texts.push_back(text);
        waiting = true;
        return on_wait ? on_wait() : false;
    }
    // Counts the notes closed, as a note that is shown is closed only once.
    void EndWaiting() override {
        if (waiting) {
            ++ended_waits;
            waiting = false;
        }
    }

    // Answered from yes_no in turn; "Nein" when it is empty, as the default button.
    bool AskYesNo(const QString& caption, const QString& text) override {
        asked.push_back({caption, text, MessageIcon::Question, true, {}});
        if (yes_no.empty()) {
            return false;
        }
        const bool answer = yes_no.front();
        yes_no.pop_front();
        return answer;
    }
    void ShowList(const ListRequest& request) override { lists.push_back(request); }
    void ShowImage(const ImageRequest& request) override { images.push_back(request); }
    // Answered from checks in turn; cancelled when it is empty.
    std::optional<std::vector<bool>> AskChecks(const ListRequest& request, const QString&,
                                               const std::vector<bool>& checked) override {
        lists.push_back(request);
        checked_offered.push_back(checked);
        if (checks.empty()) {
            return std::nullopt;
        }
        std::optional<std::vector<bool>> answer = checks.front();
        checks.pop_front();
        return answer;
    }

    // Answered from choices in turn; the default button when it is empty.
    int AskChoice(const QString& caption, const QString& text, const QStringList&,
                  int default_button) override {
        asked.push_back({caption, text, MessageIcon::Warning, true, {}});
        if (choices.empty()) {
            return default_button;
        }
        const int answer = choices.front();
        choices.pop_front();
        return answer;
    }

    // Answered from first_start in turn; going on without a table when it is empty.
    FirstStartChoice AskFirstStart(const FirstStartRequest& request) override {
        first_start_requests.push_back(request);
        if (first_start.empty()) {
            return FirstStartChoice::WithoutTable;
        }
        const FirstStartChoice answer = first_start.front();
        first_start.pop_front();
        return answer;
    }
    std::optional<QString> AskOpenFileName(const QString& caption, const QString&,
                                           const QString&) override {
        asked.push_back({caption, {}, MessageIcon::None, true, {}});
        return open_file;
    }
    std::optional<QString> AskFolder(const QString& caption, const QString&) override {
        asked.push_back({caption, {}, MessageIcon::None, true, {}});
        return folder;
    }
    void RunWithProgress(const QString& text, const std::function<void()>& work) override {
        progress_texts.push_back(text);
        work();
    }

    // The day's SEPA file: the preview of the date asked is kept, and the
    // dialog answered by sepa_day (cancelled when nothing).
    std::optional<SepaDayChoice> AskSepaDay(const SepaDayRequest& request) override {
        asked.push_back(
            {QStringLiteral("SEPA-Datei eines Tages"), {}, MessageIcon::None, true, {}});
        sepa_day_request = request;
        if (sepa_day) {
            sepa_day_preview = request.preview(sepa_day->date, sepa_day->execution);
        }
        return sepa_day;
    }
    // The settings dialog: what it was shown is kept; it is answered by
    // change applied to that (cancelled when there is none).
    std::optional<SettingsRequest> AskSettings(const SettingsRequest& request) override {
        asked.push_back({QStringLiteral("Einstellungen"), {}, MessageIcon::None, true, {}});
        settings_shown = request;
        if (!settings_change) {
            return std::nullopt;
        }
        SettingsRequest answer = request;
        settings_change(answer);
        return answer;
    }

    std::optional<SepaDayChoice> sepa_day;
    std::optional<SepaDayRequest> sepa_day_request;
    std::vector<SepaDayRow> sepa_day_preview;
    std::optional<SettingsRequest> settings_shown;
    std::function<void(SettingsRequest&)> settings_change;
    std::deque<bool> yes_no;
    std::deque<int> choices;
    std::deque<std::optional<std::vector<bool>>> checks;
    std::vector<std::vector<bool>> checked_offered;
    std::deque<FirstStartChoice> first_start;
    std::vector<FirstStartRequest> first_start_requests;
    std::optional<QString> open_file;
    std::optional<QString> folder;
    std::vector<QString> progress_texts;
    std::vector<ListRequest> lists;
    std::vector<ImageRequest> images;
    std::vector<QString> waiting_captions;
    std::vector<QString> waiting_texts;
    std::function<bool()> on_wait;
    int ended_waits = 0;
    bool waiting = false;
    std::optional<QString> save_as;
    std::deque<std::optional<QString>> inputs;
    std::deque<bool> confirmations;
    std::vector<Asked> asked;
    std::function<void()> on_ask;
};
