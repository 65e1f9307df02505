curl -sf -H 'Content-Type: application/json' \
  --data-binary '{"user_id":1,"answer_array":[{"package_id":"1","answer":[{"question_id":"101","user_answer":"CAT","is_skip":"0","answered_on":"2020-03-07T18:05:09","is_attempt":"1"}]}]}' \
  http://127.0.0.1:8080/brennick_admin/api_v1_0/Packages/store_user_answer

