curl -sf -H 'Content-Type: application/json' \
  --data-binary '{"user_id":1,"unlock_packages":[{"package_id":"3","total_question":"8","total_attemping":"0","percentage":"0","hint_coin":"0","unlocked_on":"2020-03-07T18:05:09"}]}' \
  http://127.0.0.1:8080/brennick_admin/api_v1_0/Packages/unlock_package

