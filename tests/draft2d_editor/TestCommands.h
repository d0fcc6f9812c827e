// Command classes for the framework tests: each records its steps and does
// what the test scripted for them.
#pragma once

#include "draft2d/editor/VorCommands.h"
#include "editing/DynParameters.h"
#include "platform/NativeXml.h"

#include <QStringList>

#include <functional>

// "ComDrawProc <log> <step> <given>", "KeyDown <key> <shift>" ...
inline QStringList CommandLog;

// The log and the static members are shared by every instance and outlive it, so a hook left in
// OnStep by one test would still run in the next unless it is reset.
class TcmTestSteps : public TcmCommand
{
public:
    explicit TcmTestSteps(IDynParameters *P) : TcmCommand(P) { CommandLog << QStringLiteral("Create"); }
    ~TcmTestSteps() override { Alive = false; }
    // Run inside ComDrawProc (after the log entry).
    static inline std::function<void(TcmTestSteps *, bool)> OnStep;
    static inline QString Prompt = QStringLiteral("Шаг %1");
    bool Alive = true;

    void GetPrompt(QString &Text) override
    {
        TcmCommand::GetPrompt(Text);
        // Replaces whatever the base class put in Text; at step 3 the default template gives "Шаг
        // 3".
        Text = Prompt.arg(EditorState().CommandStepNo);
    }
    void ComDrawProc(bool log) override
    {
        // The base runs first, so the entry shows the step number and PointGiven as they stand
        // after its handling.
        TcmCommand::ComDrawProc(log);
        CommandLog << QStringLiteral("ComDrawProc %1 %2 %3")
                          .arg(int(log))
                          .arg(EditorState().CommandStepNo)
                          .arg(int(EditorState().PointGiven));
        if (OnStep)
            OnStep(this, log);
    }
    void KeyDown(uint16_t &Key, TShiftState Shift) override
    {
        // Logged before the base call because Key is passed by reference and could come back
        // changed.
        CommandLog << QStringLiteral("KeyDown %1 %2").arg(Key).arg(Shift);
        TcmCommand::KeyDown(Key, Shift);
    }
};

class TcmTestOnce : public TcmCommandRunOnce
{
public:
    using TcmCommandRunOnce::TcmCommandRunOnce;
    void AfterCreate() override
    {
        CommandLog << QStringLiteral("Once");
        // Set before the base AfterCreate, so that subcommand 4 is already in place when it runs.
        SetSubCommand(4);
        TcmCommandRunOnce::AfterCreate();
    }
};

inline TcmCommandClass TestStepsClass()
{
    return RegisterCommandClass<TcmTestSteps>(QStringLiteral("TcmTestSteps"));
}

inline TcmCommandClass TestOnceClass()
{
    return RegisterCommandClass<TcmTestOnce>(QStringLiteral("TcmTestOnce"));
}
