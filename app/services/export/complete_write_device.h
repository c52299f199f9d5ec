#pragma once

#include <QFileDevice>
#include <QIODevice>

// What a writer that never looks at its write results (QPdfWriter) writes through:
// every write reaches the file in full or fails, and after a failure nothing more is
// passed on, so the file keeps the first error for the commit to find. Without it a
// write cut short by a full disk goes unnoticed and a truncated document is kept.
class CompleteWriteDevice : public QIODevice {
public:
    // Opened for writing; the file must be open and outlive the device.
    explicit CompleteWriteDevice(QFileDevice &file);

    bool failed() const { return failed_; }

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *data, qint64 size) override;

private:
    QFileDevice &file_;
    bool failed_ = false;
};
