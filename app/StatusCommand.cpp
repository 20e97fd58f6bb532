/*
 * Reads the folder's Option.ini, asks the status port it names, and prints the report for a
 * person. The exit code is 0 when all is well, 1 when the report lists problems, and 2 when the
 * view is off or no server answers.
 */
#include "app/StatusCommand.h"

#include <iostream>

#include "host/StatusQuery.h"
#include "host/SysOptionUnit.h"

int ShowStatus(const std::string& dir) {
  TSysOption options(dir + "/Option.ini");
  options.Load();
  if (options.StatusPort == 0) {
    std::cout << "Cannot tell: the status view is off. Set StatusPort= (for example 8887) in "
                 "[SysOption] of "
              << dir << "/Option.ini and restart the server.\n";
    return 2;
  }
  const TStatusAnswer answer = QueryStatus(options.StatusAddress, options.StatusPort, dir);
  if (!answer.report) {
    std::cout << "Not running: " << answer.failure << "\n";
    return 2;
  }
  std::cout << StatusForPerson(*answer.report);
  return StatusProblems(*answer.report).empty() ? 0 : 1;
}
