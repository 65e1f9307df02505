curl -sf -o /dev/null -w '%{http_code} %{content_type}\n' http://127.0.0.1:8080/content/packs/animals.zip

