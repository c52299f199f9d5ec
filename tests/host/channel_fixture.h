#pragma once

// Talks to the host's channels the way the application library does: method
// calls encoded by the standard codec, sent through a messenger, answered on
// the event loop.
#include "channel_registry.h"
#include "method_channel.h"
#include "support/event_loop.h"

#include <QByteArray>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

class ChannelFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dataHome_.isValid());
        savedDataHome_ = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", dataHome_.path().toUtf8());
        startHost();
    }

    void TearDown() override
    {
        registry_.reset();
        qputenv("XDG_DATA_HOME", savedDataHome_);
    }

    // A new registry, as in a new run of the host: nothing active carries over.
    void restartHost()
    {
        stopHost();
        startHost();
    }

    // The registry goes, as when the host quits; the messenger stays.
    void stopHost() { registry_.reset(); }

    embedding::LocalMessenger &messenger() { return messenger_; }
    ChannelRegistry &registry() { return *registry_; }

    QFuture<embedding::MethodResult> send(const char *channel, const QString &method,
                                          const embedding::EncodableValue &arguments = {})
    {
        return embedding::MethodChannel(&messenger_, QString::fromLatin1(channel))
            .invokeMethod(method, arguments);
    }

    // Sends and waits for the answer.
    embedding::MethodResult call(const char *channel, const QString &method,
                                 const embedding::EncodableValue &arguments = {},
                                 int timeoutMs = 120000)
    {
        const auto future = send(channel, method, arguments);
        EXPECT_TRUE(waitFor(future, timeoutMs)) << qPrintable(method);
        return future.isFinished() ? future.result() : embedding::MethodResult::missingPlugin();
    }

    // The XDG data folder of this test.
    QString dataHome() const { return dataHome_.path(); }

    QList<FolderRequest> pickerRequests;
    std::optional<QString> pickerChoice; // what the stand-in user picks; nothing cancels

private:
    void startHost()
    {
        registry_ = std::make_unique<ChannelRegistry>(
            &messenger_, [this](const FolderRequest &request, FolderAnswer answer) {
                pickerRequests.append(request);
                answer(pickerChoice);
            });
    }

    QTemporaryDir dataHome_;
    QByteArray savedDataHome_;
    embedding::LocalMessenger messenger_;
    std::unique_ptr<ChannelRegistry> registry_;
};
