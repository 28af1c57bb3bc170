#pragma once

#include <QByteArray>
#include <QIODevice>

namespace tallomar {

// A request body that can be read once and never rewound. Qt resends a request whose
// connection closed before any reply, rewinding its body to do so; with this body it reports
// the failure instead, so a ping or a session start never reaches the server twice.
class OneShotBody final : public QIODevice {
public:
    explicit OneShotBody(QByteArray data, QObject* parent = nullptr);

    bool isSequential() const override { return true; }
    bool reset() override { return false; }
    qint64 bytesAvailable() const override;
    qint64 size() const override { return data_.size(); }

protected:
    qint64 readData(char* into, qint64 maxSize) override;
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray data_;
    qint64 position_ = 0;
};

} // namespace tallomar
