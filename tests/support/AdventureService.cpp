/*
 * Builds the route that picks a reply by the script name at the end of the request's target, with
 * no state of its own kept between requests.
 */
#include "support/AdventureService.h"

#include "support/RequestBytes.h"

using Reply = ScriptedServer::Reply;

ScriptedServer::Route AdventureService::route() const {
    // Captures a copy, so the route may outlive the service object, and later changes to its lists
    // don't reach it.
    return [service = *this](const QByteArray& request) {
        const QByteArray target = requestTarget(request);
        if (service.answer) {
            const Reply special = service.answer(target);
            if (!special.bytes.isEmpty()) {
                return special;
            }
        }
        // For /a/velList.php?x=1 this gives velList.php.
        const QByteArray script = target.mid(target.lastIndexOf('/') + 1).split('?').first();
        if (script == "velLog.php") {
            return Reply::ok("Ok\r\nana\r\nAna\r\na@x\r\n42\r\nv\r\n-\r\n8\r\n9\r\n-\r\nz\r\n-");
        }
        if (script == "velList.php") {
            return Reply::ok("Ok\r\nJogo|cast");
        }
        if (script == "velLsScp.php") {
            return Reply::ok(service.scripts);
        }
        if (script == "velLsObj.php") {
            return Reply::ok(service.objects);
        }
        if (script == "velLsArq.php") {
            return Reply::ok(service.media);
        }
        if (script == "velPtImg.php") {
            return Reply::ok("Recebido");
        }
        if (script == "velGtDef.php") {
            return Reply::ok("Sem definições");
        }
        // Has to come after velGtDef.php, which this prefix matches too.
        if (script.startsWith("velGt")) {
            return Reply::ok("Ok\r\n");
        }
        return Reply::ok("Ok");
    };
}
