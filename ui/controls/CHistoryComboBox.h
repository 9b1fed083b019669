// A combo box that remembers what was typed into it: the most recent
// entries first, at most a maximum number, kept in the settings under a
// section with the keys "<prefix>0", "<prefix>1", ..., and the last shown
// text under its own key. Entries compare without regard to letter case.
#pragma once

#include <QComboBox>

namespace orbica::shell {

class CHistoryComboBox : public QComboBox {
    Q_OBJECT
public:
    static constexpr int DEFAULT_MAXIMUM = 10;
    static constexpr int CLEAN_UP_LIMIT = 1000;  // stale entry keys removed below this index

    // allowSort false: the list keeps its most-recent-first order.
    explicit CHistoryComboBox(bool allowSort = false, QWidget* parent = nullptr);

    // Fills the list from the settings and, with restoreLast, restores the
    // last text. Returns the last text read (see the .cpp); nothing is
    // loaded without a section or a prefix.
    QString LoadHistory(const QString& section, const QString& keyPrefix, bool restoreLast = true,
                        const QString& lastKey = QString());
    // Puts a text (trimmed) at the top of the list, removes an older entry
    // equal to it, cuts the list to the maximum; returns its index.
    int AddToHistory(const QString& text);
    // Writes the list and the last text back (addCurrent: the shown text is
    // added first when it is not blank).
    void SaveHistory(bool addCurrent = true);

    void SetMaximum(int maximum) { m_maximum = std::max(1, maximum); }
    int maximum() const { return m_maximum; }
    bool allowsSorting() const { return m_allowSort; }
    // The key the last text is kept under.
    QString LastValueKey() const;
    // The window text of the edit field (or of the current entry).
    QString WindowText() const;
    void SetWindowText(const QString& text);

private:
    QString EntryKey(int index) const { return m_keyPrefix + QString::number(index); }
    int FindStringExact(int startAfter, const QString& text) const;

    QString m_section;          // settings section of the history
    QString m_keyPrefix;        // entry key prefix
    QString m_lastValueKey;     // key of the last shown text
    bool m_restoreLast = true;  // the last text is stored and restored
    int m_maximum = DEFAULT_MAXIMUM;
    bool m_allowSort;
};

} // namespace orbica::shell
