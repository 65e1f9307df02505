QID=$(curl -sf -d user_id=1 http://127.0.0.1:8080/brennick_admin/api_v1_0/General/quiz_of_the_day \
  | sed -E 's/.*"question_id":"([0-9]+)".*/\1/')
curl -sf -d user_id=1 -d question_id="$QID" \
  http://127.0.0.1:8080/brennick_admin/api_v1_0/General/quiz_answer_store

