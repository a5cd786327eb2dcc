// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/panel/PanelControls.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

#include <deque>
#include <functional>
#include <vector>

class QAbstractItemModel;
class QScrollArea;
class QVBoxLayout;

namespace zorvik {

class PickerMenu;

// The panel's content: it only lays out what the shell's panel model says and calls it back; every
// rule (texts, on-states, enabling, which details are open) lives in the model. The model lives in
// the application and this in a library of its own, so it is reached through its properties,
// signals and invokable methods only.
//
// Rows are widgets that live as long as the panel: a refresh changes them in place, so it never
// makes a control under the keyboard focus or an open menu anew. A row's details are made the first
// time they show: most stay closed, and making them all would cost every first open.
class PanelView final : public QWidget {
    Q_OBJECT
    Q_PROPERTY(bool dark READ isDark)
    Q_PROPERTY(bool menuOpen READ menuOpen)

public:
    explicit PanelView(QObject* model, QWidget* parent = nullptr);
    ~PanelView() override;

    void setDark(bool dark);
    bool isDark() const { return dark_; }
    // The height the panel wants: the window caps it and the scrolling area gives way, the feed keeps
    // its height.
    int naturalHeight() const;
    // Layouts keep what they measured while the panel is hidden (they run only for shown widgets):
    // this drops it, so naturalHeight() answers for the content as it is now. For before an open.
    void settle();
    bool menuOpen() const;
    const PanelColors& colors() const { return colors_; }

Q_SIGNALS:
    void naturalHeightChanged();
    // Escape that no control used: the popup closes.
    void escapePressed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class PickerMenu;

    // Building blocks; each registers how it follows the model.
    QWidget* section(QVBoxLayout* into, const QString& objectName, const QString& title, QVBoxLayout*& rows);
    void switchRow(QVBoxLayout* into, const char* rowProperty);
    void optionLine(QVBoxLayout* into, QObject* row, const QString& section, int indent = 0);
    // A row's details: `make` fills the block the first time `row` is expanded.
    void details(QVBoxLayout* into, const char* rowProperty, const QString& objectName,
                 std::function<void(QVBoxLayout*)> make);
    void pickerLine(QVBoxLayout* into, const char* pickerProperty, const QString& title,
                    bool secondaryTitle = false);
    PickerButton* picker(QWidget* parent, QObject* pickerItem, const QString& objectName);
    BorderedButton* button(QWidget* parent, const QString& objectName, const QString& text,
                           const char* action);
    PanelText* text(PanelText::Tone tone, int pixelSize, QFont::Weight weight = QFont::Normal,
                    bool wrap = true);
    QWidget* buttonLine(QVBoxLayout* into, const QMargins& margins, QWidget* button);
    void caption(QVBoxLayout* into, std::function<bool()> shown, const QString& words);
    Surface* banner(QVBoxLayout* into, const QString& objectName, qreal radius, int horizontal, int vertical,
                    const char* textProperty);
    void buildRecovery(QVBoxLayout* into);
    void buildWorkModes(QVBoxLayout* into);
    void buildQuickSwitches(QVBoxLayout* into);
    void buildPreferences(QVBoxLayout* into);
    void buildFeed();
    void buildHeader();

    // Reads the model afresh into every control.
    void refresh();
    void refreshFeed();
    void follow(QObject* source);
    void trigger(const char* action);
    void trigger(int action);
    void openMenu(QObject* pickerItem, PickerButton* button);
    void chooseInMenu(QObject* pickerItem, int index);
    Q_SLOT void onModelChanged();
    void closeMenu();
    void layOut();
    void updateIndicator();

    QObject* model_;
    QVariantMap actions_;
    bool dark_ = false;
    PanelColors colors_ = PanelColors::of(false);
    // A deque: a row's details made during a pass add to it while it is walked.
    std::deque<std::function<void()>> refreshers_;
    std::vector<PanelText*> texts_;
    bool refreshing_ = false;
    bool layOutPending_ = false;
    int lastNaturalHeight_ = -1;

    QScrollArea* scroller_ = nullptr;
    QWidget* content_ = nullptr;
    QWidget* indicator_ = nullptr;
    QWidget* feedArea_ = nullptr;
    QVBoxLayout* feedRows_ = nullptr;
    QAbstractItemModel* feed_ = nullptr;
    QHash<QString, FeedEntry*> feedEntries_;
    std::vector<Divider*> feedDividers_;
    QWidget* header_ = nullptr;
    // The chevron of the row made last, where that row's details join the Tab order.
    QWidget* lastChevron_ = nullptr;
    PickerMenu* menu_ = nullptr;
};

} // namespace zorvik
