#pragma once

#include <QObject>
#include <QString>

namespace ui {

// An editable text value that several entries can show and edit at once (two-way binding).
class TextVar : public QObject {
    Q_OBJECT
public:
    explicit TextVar(QString value = {}, QObject* parent = nullptr)
        : QObject(parent), value_(std::move(value)) {}

    const QString& get() const { return value_; }
    void set(const QString& value) {
        if (value == value_) {
            return;
        }
        value_ = value;
        emit changed(value_);
    }

signals:
    void changed(const QString& value);

private:
    QString value_;
};

} // namespace ui
