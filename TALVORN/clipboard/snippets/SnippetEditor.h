#pragma once

#include "TALVORN/clipboard/snippets/TextSnippet.h"

#include <QDialog>
#include <optional>

class QPlainTextEdit;

namespace talvorn {

class KitBorderedButton;
class KitText;
class KitTextField;
class SnippetLibrary;

// The sheet in which a saved text is created or changed. It edits a private draft, checks it as the
// user types, says in one line what the abbreviation will do, and hands the result to the library on
// Save; Cancel (or Escape) discards it. Main thread.
class SnippetEditor final : public QDialog {
    Q_OBJECT

public:
    // The line under the abbreviation field; `warns` draws it in orange.
    struct AbbreviationLine {
        QString text;
        bool warns = false;
        bool operator==(const AbbreviationLine&) const = default;
    };

    // `original`: the stored snippet as the host last saw it, none for a new one; `draft`: the values
    // the fields start with (a copy of `original` for an edit).
    SnippetEditor(SnippetLibrary& library, std::optional<TextSnippet> original, TextSnippet draft,
                  QWidget* parent = nullptr);

    const TextSnippet& draft() const { return m_draft; }
    const std::optional<QString>& error() const { return m_error; }
    bool canSave() const;

    // Whether another stored snippet uses the draft's abbreviation (exact comparison).
    static bool abbreviationTaken(const TextSnippet& draft, const QList<TextSnippet>& library);
    // None for a draft without abbreviation.
    static std::optional<AbbreviationLine> abbreviationLine(const TextSnippet& draft, const QList<TextSnippet>& library);

    void insertToken(const QString& token);
    // Trims the name and collection, then saves; closes on success, shows the library's message
    // otherwise.
    void save();

    KitTextField* nameField() const { return m_name; }
    KitTextField* collectionField() const { return m_collection; }
    KitTextField* abbreviationField() const { return m_abbreviation; }
    QPlainTextEdit* textEditor() const { return m_text; }
    KitBorderedButton* saveButton() const { return m_save; }
    KitText* abbreviationText() const { return m_abbreviationLine; }
    KitText* templateText() const { return m_templateLine; }
    KitText* errorText() const { return m_errorLine; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refresh();

    SnippetLibrary& m_library;
    std::optional<TextSnippet> m_original;
    TextSnippet m_draft;
    std::optional<QString> m_error;
    KitTextField* m_name;
    KitTextField* m_collection;
    KitTextField* m_abbreviation;
    QPlainTextEdit* m_text;
    KitBorderedButton* m_save;
    KitText* m_abbreviationLine;
    KitText* m_templateLine;
    KitText* m_errorLine;
};

} // namespace talvorn
