#include "services/export/complete_write_device.h"

#include "services/export/export_saving.h"

CompleteWriteDevice::CompleteWriteDevice(QFileDevice &file) : file_(file)
{
    open(QIODevice::WriteOnly);
}

qint64 CompleteWriteDevice::readData(char *, qint64)
{
    return -1;
}

qint64 CompleteWriteDevice::writeData(const char *data, qint64 size)
{
    if (failed_ || !ExportSaving::writeAll(file_, QByteArrayView(data, size))) {
        failed_ = true;
        return -1;
    }
    return size;
}
