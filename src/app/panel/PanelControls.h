// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QAccessible>
#include <QColor>
#include <QFont>
#include <QLabel>
#include <QString>
#include <QWidget>

#include <optional>

class QTimer;

namespace zorvik {

// The panel's two colour schemes, one set of roles.
struct PanelColors {
    QColor background, surface, primary, secondary, controlOrange, orangeSurface;

    static PanelColors of(bool dark);
};

// The panel's own controls, painted in its colours and sizes rather than in the widget style's, so
// the panel looks the same under every desktop theme. Each one tells screen readers what it is
// through PanelAccessibility.cpp: role, name (accessibleName()), hint (accessibleDescription()) and,
// for switches, the spoken state. Using one (a click, Space, Return, a screen reader's press) emits
// activated() and changes nothing itself: the owner decides what it shows next.
class PanelControl : public QWidget {
    Q_OBJECT

public:
    PanelControl(const PanelColors& colors, QAccessible::Role role, QWidget* parent);

    QAccessible::Role accessibleRole() const { return role_; }
    virtual QString accessibleValue() const { return {}; }
    virtual bool isCheckable() const { return false; }
    virtual bool isChecked() const { return false; }

    // Uses the control as a click would, if it is enabled.
    void activate();

Q_SIGNALS:
    void activated();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

    // The keyboard focus: a ring in the text colour, drawn while the control has the focus.
    void paintFocusRing(QPainter& painter, const QRectF& rect, qreal radius) const;
    bool pressed() const { return pressed_; }

    const PanelColors& colors_;

private:
    QAccessible::Role role_;
    bool pressed_ = false;
};

// A small switch that only ever shows `checked` as given.
class ToggleSwitch final : public PanelControl {
    Q_OBJECT
    Q_PROPERTY(bool checked READ isChecked)

public:
    ToggleSwitch(const PanelColors& colors, QWidget* parent = nullptr);

    void setChecked(bool checked);
    bool isChecked() const override { return checked_; }
    bool isCheckable() const override { return true; }
    QString accessibleValue() const override;
    QSize sizeHint() const override { return {52, 30}; }

    // The track's rectangle inside the control.
    QRectF track() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool checked_ = false;
};

// A rounded push button; `prominent` fills it with the tint and writes the title in white.
class BorderedButton final : public PanelControl {
    Q_OBJECT
    Q_PROPERTY(QString text READ text)

public:
    BorderedButton(const PanelColors& colors, QWidget* parent = nullptr);

    const QString& text() const { return text_; }
    void setText(const QString& text);
    void setProminent(bool prominent);
    void setSmall(bool small);
    // The fill of a prominent button, or the line and tint of a plain one; the text colour without it.
    void setTint(std::optional<QColor> tint);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
    bool prominent_ = false;
    bool small_ = false;
    std::optional<QColor> tint_;
};

// A flat text button: the label alone, dimmed while pressed, ringed while it has the focus.
class TextButton final : public PanelControl {
    Q_OBJECT
    Q_PROPERTY(QString text READ text)

public:
    TextButton(const PanelColors& colors, QWidget* parent = nullptr);

    const QString& text() const { return text_; }
    void setText(const QString& text);
    void setPixelSize(int pixelSize);
    // secondary (false) or the control colour (true).
    void setOrange(bool orange);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
    bool orange_ = false;
};

// A row's chevron: opens the row's details and closes any other.
class Chevron final : public PanelControl {
    Q_OBJECT

public:
    Chevron(const PanelColors& colors, QWidget* parent = nullptr);
    void setSymbol(const QString& symbol);
    QSize sizeHint() const override { return {24, 28}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString symbol_;
};

// A pop-up menu button showing the current choice; the panel draws its menu.
class PickerButton final : public PanelControl {
    Q_OBJECT
    Q_PROPERTY(QString text READ title)

public:
    PickerButton(const PanelColors& colors, QWidget* parent = nullptr);
    const QString& title() const { return title_; }
    void setTitle(const QString& title);
    QSize sizeHint() const override { return {120, 24}; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QString title_;
};

// One entry of the feed: a dot while it is new, then its title in at most two lines.
class FeedEntry final : public PanelControl {
    Q_OBJECT
    Q_PROPERTY(QString text READ title)

public:
    FeedEntry(const PanelColors& colors, QWidget* parent = nullptr);
    const QString& title() const { return title_; }
    void set(const QString& title, bool isNew);
    bool isNew() const { return isNew_; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override { return {width(), heightForWidth(width())}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QRectF titleRect(int width) const;

    QString title_;
    bool isNew_ = false;
};

// A rounded box in the surface or the orange colour, holding other widgets; with a role and a name
// (banners, the recovery block) a screen reader meets it as that.
class Surface final : public PanelControl {
    Q_OBJECT

public:
    enum class Fill { surface, orange };
    Surface(const PanelColors& colors, Fill fill, qreal radius, QWidget* parent = nullptr,
            QAccessible::Role role = QAccessible::Grouping);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Fill fill_;
    qreal radius_;
};

// A symbol of the panel (PanelSymbol.h), in the colour given.
class SymbolIcon final : public QWidget {
public:
    SymbolIcon(QWidget* parent = nullptr);
    void set(const QString& name, const QColor& color);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString name_;
    QColor color_;
};

// A faint line: between two rows (inset 35 on the left and 7 on the right) or at the top of a
// row's details.
class Divider final : public QWidget {
public:
    Divider(const PanelColors& colors, int left, int right, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const PanelColors& colors_;
    int left_, right_;
};

// A small spinning arc; it turns only while shown.
class BusyIndicator final : public PanelControl {
    Q_OBJECT

public:
    BusyIndicator(const PanelColors& colors, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {14, 14}; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QTimer* timer_;
    int angle_ = 0;
};

// A line of text in one of the panel's colours; titles elide instead of wrapping.
class PanelText final : public QLabel {
public:
    enum class Tone { primary, secondary };
    PanelText(Tone tone, int pixelSize, QFont::Weight weight = QFont::Normal, bool wrap = true,
              QWidget* parent = nullptr);

    Tone tone() const { return tone_; }
    // Fades the text, for options that cannot be changed now.
    void setFaded(bool faded);
    void applyColors(const PanelColors& colors);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Tone tone_;
    bool faded_ = false;
};

} // namespace zorvik
