#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QTcpServer>

// A loopback stand-in for TallyPrime's XML server that answers each request
// by what its body holds: the first rule whose text occurs in the body gives
// the status and answer. Keeps every request body.
class ScriptedTally : public QObject
{
    Q_OBJECT
public:
    struct Rule
    {
        QByteArray match;
        int status = 200;
        QByteArray body;
    };

    ScriptedTally();
    QString endpoint() const;
    void answer(const QByteArray& match, const QByteArray& body, int status = 200);
    void clear();
    const QList<QByteArray>& requests() const { return _requests; }
    // The bodies of the requests holding match.
    QList<QByteArray> requestsHolding(const QByteArray& match) const;

private:
    void _onConnection();

    QTcpServer _server;
    QList<Rule> _rules;
    QList<QByteArray> _requests;
};
