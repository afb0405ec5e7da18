"""Extra routes for the harness check: shows how a test adds dynamic answers to the fake site."""

import json


def handle(request):
    if request.path == "/echo":
        body = json.dumps({"method": request.method, "query": request.query,
                           "body": request.body.decode("utf-8", "replace")})
        return 200, {"Content-Type": "application/json"}, body
    return None
