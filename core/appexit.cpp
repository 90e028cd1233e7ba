/*
 * The exit flag is global and the exit-work mark is kept per thread; each scope saves and restores
 * the mark, so scopes nest.
 */
#include "core/appexit.h"

std::atomic<bool> g_bAppExit{false};

namespace {
thread_local bool t_bExitWork = false;
}

CAppExitScope::CAppExitScope() : m_bOuter(t_bExitWork) { t_bExitWork = true; }

CAppExitScope::~CAppExitScope() { t_bExitWork = m_bOuter; }

bool IsAppExitWork() { return t_bExitWork; }

bool IsExitSilenced() { return g_bAppExit && !t_bExitWork; }
