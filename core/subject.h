#pragma once
// Notification pair: devices (subjects) tell panels and motors (observers) that their state changed.
// Observers are attached during start-up and never detached. Notify runs Update on the calling thread,
// so a pane's Update must only arm a timer or post to the GUI thread.
#include <vector>

class CObserver {
public:
    virtual ~CObserver() = default;
    virtual void Update() {}
};

class CSubject {
public:
    virtual ~CSubject() = default;
    // A second attach of the same observer adds a second entry.
    void Attach(CObserver* pObserver) { m_Observers.push_back(pObserver); }
    void Notify()
    {
        for (CObserver* pObserver : m_Observers)
            pObserver->Update();
    }

private:
    std::vector<CObserver*> m_Observers;
};
