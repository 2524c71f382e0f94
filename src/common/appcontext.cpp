/*
 * Builds the database over an empty server profile at construction, then rebuilds it over each
 * loaded registry. Each new database routes its action log into the run's log file. The
 * workstation identity is built on first request.
 */
#include "common/appcontext.h"

namespace quillor {

AppContext::AppContext(std::shared_ptr<platform::ProcedureCatalogue> standInProcedures,
                       WorkStationInfo::Provider identity)
    : m_standIn(std::move(standInProcedures)), m_identity(std::move(identity)),
      m_db(std::make_unique<platform::Database>(platform::ServerProfile{}, m_standIn))
{
    m_db->setActionLog([this](const QString &text) { m_log.logMessage(text); });
}

AppContext::~AppContext() = default;

bool AppContext::loadRegistry(const QString &path, QString *error)
{
    const bool ok = m_registry.loadFile(path, error);
    // Rebuilt whether or not the load succeeded, so the database always follows what the registry
    // now holds.
    m_db = std::make_unique<platform::Database>(platform::ServerProfile::fromRegistry(m_registry), m_standIn);
    m_db->setActionLog([this](const QString &text) { m_log.logMessage(text); });
    return ok;
}

WorkStationInfo &AppContext::workstation()
{
    if (!m_workstation)
        m_workstation = std::make_unique<WorkStationInfo>(m_identity);
    return *m_workstation;
}

} // namespace quillor
