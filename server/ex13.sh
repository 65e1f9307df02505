curl -sf http://127.0.0.1:8080/probe.html | wc -c

